// Statements each terminal command sends to the database over the parlour's day: the requests of
// the whole-day scenario, in its order, on the demo parlour with a set clock, through the real
// datagram handler (replay check, command, exchange record). Prints one line per request: the
// statements SQL Server would receive for it (each a round trip; the unit's begin and commit
// included) and the reply's head; then the sum per command. The counts do not depend on the
// machine's speed.
//
//   bench_day_statements
#include <QCoreApplication>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

#include "gateway/commands/command_table.h"
#include "gateway/core/datagram_handler.h"
#include "gateway/core/startup.h"
#include "store/config.h"
#include "store/db.h"
#include "store/gbk.h"
#include "store/schema.h"
#include "tools/parlour-db/demo_parlour.h"

namespace {

// Keeps the last datagram the handler sent to the terminal.
struct Capture : gateway::TerminalSender {
  QByteArray last;
  void sendToTerminal(const QString&, const QByteArray& datagram) override { last = datagram; }
};

// The command code of a request ("101#0#04#0#..." -> "04").
QString commandOf(const QString& request) { return request.section(QLatin1Char('#'), 2, 2); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  store::FixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(14, 0, 0)));
  auto db = store::schema::createSqlite(dir.filePath(QStringLiteral("day.db")), clock);
  addDemoParlour(*db);

  store::IniFile ini(dir.filePath(QStringLiteral("connect.ini")));
  ini.write(QStringLiteral("fjz"), QStringLiteral("1"));     // add clock from the room
  ini.write(QStringLiteral("autolp"), QStringLiteral("1"));  // waiting demands get a technician
  const gateway::GatewaySettings settings = gateway::loadSettings(ini, *db);
  gateway::MemoryConsole console;
  gateway::Context ctx{*db, clock, settings, console};
  Capture terminal;
  gateway::DatagramHandler handler(ctx, gateway::commandTable(), terminal);

  QMap<QString, std::pair<int, quint64>> perCommand;  // code -> (requests, statements)
  quint64 total = 0;
  int requestsSent = 0;
  auto send = [&](const QString& request) {
    terminal.last.clear();
    const quint64 before = db->serverStatements();
    handler.handle(store::gbk::encode(request), QStringLiteral("127.0.0.1"));
    const quint64 n = db->serverStatements() - before;
    // The reply without its echo prefix, fixed block and padding.
    QString reply = store::gbk::decodeFaithful(terminal.last).mid(request.section(QLatin1Char('#'), 0, 3).size() + 1);
    reply.remove(QStringLiteral("10101010101010101010#"));
    while (reply.endsWith(QChar(0x3000)) || reply.endsWith(QLatin1Char('#'))) reply.chop(1);
    std::printf("%10llu  %-40s %s\n", static_cast<unsigned long long>(n), qPrintable(request), qPrintable(reply));
    auto& [requests, statements] = perCommand[commandOf(request)];
    ++requests;
    statements += n;
    total += n;
    ++requestsSent;
    clock.advanceSeconds(5);
  };
  auto lookUp = [&](const char* sql, const QVariantList& params = {}) {
    return db->value(QString::fromUtf8(sql), params);
  };

  std::printf("statements  request                                  reply\n");
  send(QStringLiteral("101#0#02#0#P0001#R0001#2#"));
  send(QStringLiteral("102#0#02#0#P0001#R0002#1#"));
  send(QStringLiteral("101#0#04#0#P0001#0#1#001#"));
  send(QStringLiteral("101#0#00#0#J0001#"));
  send(QStringLiteral("101#0#10#2#J0001#004#"));
  send(QStringLiteral("102#0#04#0#P0001#1#0#001#"));
  const QString first = lookUp("select fygid from zy_xfclient where froomname = '足疗102'");
  const QString firstCard = lookUp("select fgkh from zy_yg where fygid = ?", {first});
  send(QStringLiteral("102#0#00#0#") + firstCard + QStringLiteral("#"));
  send(QStringLiteral("102#0#10#0#") + firstCard + QStringLiteral("#"));
  send(QStringLiteral("101#0#06#0#S0001##2#G02#"));
  send(QStringLiteral("101#0#20#0#2#"));
  db->exec(QStringLiteral("update zy_yg set fstate = '休假' where fxb = '男' and fygid <> '1'"));
  send(QStringLiteral("103#0#02#0#P0001#R0003#1#"));
  send(QStringLiteral("103#0#04#0#P0001#0#1#001#"));
  send(QStringLiteral("101#0#11#0#J0001#0.5###"));
  send(QStringLiteral("101#0#07#7##"));
  const QString phone = QStringLiteral("13810007919");
  send(QStringLiteral("101#0#09#0#P0001#") + phone + QStringLiteral("#"));
  const QString code = QRegularExpression(QStringLiteral("\\{(\\d{6})\\}"))
                           .match(lookUp("select fmess from sms_mess order by fid desc"))
                           .captured(1);
  const QString list = QStringLiteral("101#0#09#1#P0001##") + phone + QStringLiteral("#") + code + QStringLiteral("#");
  send(list);
  send(list + QStringLiteral("1#"));
  clock.set(QDateTime::fromString(lookUp("select max(fedatetime) from zy_xfclient where fygid = '1'"),
                                  QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                .addSecs(60));
  send(QStringLiteral("101#0#01#0#J0001#"));
  db->exec(QStringLiteral("update zy_xfmain set fstate = '已结账' where fxfdid = '100001'"));
  db->exec(QStringLiteral("update zy_room set fstate = '结账' where fh = '101'"));
  send(QStringLiteral("101#0#08#0#C0001#"));
  send(QStringLiteral("101#0#08#1#C0001#"));

  std::printf("\ncommand  requests  statements  per request\n");
  for (auto it = perCommand.cbegin(); it != perCommand.cend(); ++it)
    std::printf("%-7s  %8d  %10llu  %11.1f\n", qPrintable(it.key()), it->first,
                static_cast<unsigned long long>(it->second), double(it->second) / it->first);
  std::printf("all      %8d  %10llu\n", requestsSent, static_cast<unsigned long long>(total));
  return 0;
}
