// Statements each terminal command sends to the database over the parlour's day: the requests of
// the whole-day scenario, in its order, on the demo parlour with a set clock, through the real
// datagram handler (replay check, command, exchange record). Prints one line per request: the
// statements SQL Server would receive for it (each a round trip; the unit's begin and commit
// included) and the reply's head; then the sum per command beside the same day's counts before the
// commands read each row once. The counts do not depend on the machine's speed.
//
//   bench_day_statements
#include <QCoreApplication>
#include <QMap>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/day_requests.h"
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
  std::printf("statements  request                                  reply\n");
  sendDayRequests(*db, clock, send);

  // The same day before the commands read each row once (commit 5a48222): statements per command.
  const QMap<QString, quint64> before = {{"00", 30}, {"01", 23}, {"02", 51}, {"04", 55}, {"06", 15}, {"07", 7},
                                         {"08", 36}, {"09", 43}, {"10", 31}, {"11", 15}, {"20", 6}};
  std::printf("\ncommand  requests  statements  per request  before  per request before\n");
  quint64 beforeTotal = 0;
  for (auto it = perCommand.cbegin(); it != perCommand.cend(); ++it) {
    const quint64 was = before.value(it.key());
    beforeTotal += was;
    std::printf("%-7s  %8d  %10llu  %11.1f  %6llu  %18.1f\n", qPrintable(it.key()), it->first,
                static_cast<unsigned long long>(it->second), double(it->second) / it->first,
                static_cast<unsigned long long>(was), double(was) / it->first);
  }
  std::printf("all      %8d  %10llu  %11s  %6llu\n", requestsSent, static_cast<unsigned long long>(total), "",
              static_cast<unsigned long long>(beforeTotal));
  return 0;
}
