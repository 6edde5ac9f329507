// libFuzzer target over the datagram path: parsing, stored form, replay lookup, dispatch with the
// real command table, reply building and the exchange record, against a demo parlour in SQLite.
// Besides crashes and hangs it stops on: a schema change, more than one record or one datagram
// for one request, and a reply that does not echo the request's first bytes.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "gateway/commands/command_table.h"
#include "gateway/core/datagram_handler.h"
#include "gateway/core/reply.h"
#include "gateway/core/request.h"
#include "store/db.h"
#include "store/gbk.h"
#include "store/schema.h"
#include "tools/parlour-db/demo_parlour.h"

namespace {

// Keeps what would go on the wire; the socket itself is not what is being fuzzed.
struct Wire : gateway::TerminalSender {
  QList<QByteArray> sent;
  void sendToTerminal(const QString&, const QByteArray& d) override { sent << d; }
};

struct Fixture {
  QTemporaryDir dir;
  store::FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(14, 0, 0))};
  std::unique_ptr<store::Db> db;
  gateway::GatewaySettings settings;
  gateway::MemoryConsole console;
  Wire wire;
  std::unique_ptr<gateway::Context> ctx;
  std::unique_ptr<gateway::DatagramHandler> handler;
  QString schemaSignature;

  Fixture() {
    db = store::schema::createSqlite(dir.filePath(QStringLiteral("fuzz.db")), clock);
    addDemoParlour(*db);
    settings.blockPhone = QStringLiteral("13800000000");
    ctx = std::make_unique<gateway::Context>(gateway::Context{*db, clock, settings, console});
    handler = std::make_unique<gateway::DatagramHandler>(*ctx, gateway::commandTable(), wire);
    schemaSignature = signature();
  }
  // The schema, and tables no terminal command writes: neither may change whatever a field holds.
  QString signature() {
    return db->value(QStringLiteral("select group_concat(name || ':' || coalesce(sql, ''), '|') from "
                                    "(select name, sql from sqlite_master order by name)")) +
           db->value(QStringLiteral(
               "select group_concat(coalesce(flzgz, '') || coalesce(fdm, '') || coalesce(fzd, ''), '|') from zy_dm")) +
           db->value(
               QStringLiteral("select group_concat(coalesce(fgkh, '') || coalesce(fuser, ''), '|') from zy_login"));
  }
  int records() { return db->value(QStringLiteral("select count(*) from zy_cmdata")).toInt(); }
};

Fixture* fixture = nullptr;

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  fixture = new Fixture;
  // The secret fields' digests are keyed: a key of the run's own, not the machine's.
  if (qEnvironmentVariableIsEmpty("PARLOUR_KEY_FILE"))
    qputenv("PARLOUR_KEY_FILE", QFile::encodeName(fixture->dir.filePath(QStringLiteral("machine.key"))));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return -1;  // the UDP server drops these before the handler
  Fixture& f = *fixture;
  const QByteArray datagram(reinterpret_cast<const char*>(data), qsizetype(size));

  // The pieces on their own.
  const gateway::Request r = gateway::Request::parse(datagram);
  gateway::FieldReader fields(r);
  for (int i = 0; i < 6; ++i) gateway::fullWidth(i % 2 ? fields.next() : fields.nextFirst(1 + i % 3));
  check(gateway::shownForm(datagram).size() == datagram.size(), "shown form keeps the length");

  // The whole path.
  f.clock.advanceSeconds(7);
  f.wire.sent.clear();
  const int before = f.records();
  f.handler->handle(datagram, QStringLiteral("127.0.0.1"));
  if (f.console.lineCount() > 10000) f.console.clear();
  check(f.records() - before <= 1, "at most one exchange record per request");
  check(f.wire.sent.size() <= 1, "at most one datagram per request");
  if (!f.wire.sent.isEmpty() && store::gbk::encode(store::gbk::decode(datagram)) == datagram) {
    check(f.wire.sent[0].startsWith(datagram.left(11)), "reply echoes the request's first bytes");
    check(f.wire.sent[0].endsWith('#'), "reply ends with #");
  }
  check(f.signature() == f.schemaSignature, "schema and untouched tables unchanged");
  return 0;
}
