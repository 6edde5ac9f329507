// parlour-db: creates a stand-alone parlour database.
//   parlour-db init FILE [--demo] [--board 大轮牌|定位牌] [--terminal ADDRESS]
//   parlour-db sqlserver-script [--replace-views]   (prints the SQL Server script)
//   parlour-db connect-ini-template                  (prints the commented connect.ini, in GBK)
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "common/print_line.h"
#include "common/program_options.h"
#include "store/db.h"
#include "store/gbk.h"
#include "store/schema.h"
#include "store/vocabulary/technicians.h"
#include "tools/parlour-db/connect_ini_template.h"
#include "tools/parlour-db/demo_parlour.h"

namespace {

const char kUsage[] =
    "usage: parlour-db init FILE [--demo] [--board 大轮牌|定位牌] [--terminal ADDRESS]\n"
    "       parlour-db sqlserver-script [--replace-views]\n"
    "       parlour-db connect-ini-template\n"
    "       parlour-db --help | --version";

// Exit code 2 marks a wrong command line; main returns 1 when the work itself fails.
int usage() {
  std::fprintf(stderr, "%s\n", kUsage);
  return 2;
}

// The value is the argument right after the first occurrence of name. If name is absent or is the
// last argument, def comes back, so with "--board" at the very end the demo keeps its default
// rule.
QString option(const QStringList& args, const QString& name, const QString& def) {
  const qsizetype i = args.indexOf(name);
  return i >= 0 && i + 1 < args.size() ? args[i + 1] : def;
}

}  // namespace

int main(int argc, char** argv) {
  // A result of 0 or more is the exit code of an answered --help or --version; a negative one
  // means carry on.
  if (const int rc = common::answerHelpOrVersion(argc, argv, "parlour-db", kUsage); rc >= 0) return rc;
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() >= 2 && args[1] == QLatin1String("sqlserver-script")) {
    store::schema::ScriptOptions options;
    options.replaceViews = args.contains(QStringLiteral("--replace-views"));
    // The byte-order mark makes the Chinese texts open right in the Windows tools (sqlcmd -f 65001).
    std::fputs("\xEF\xBB\xBF", stdout);
    common::printLine(stdout, store::schema::sqlServerScript(options));
    return 0;
  }
  if (args.size() == 2 && args[1] == QLatin1String("connect-ini-template")) {
    // connect.ini is read as GBK.
    const QByteArray text = store::gbk::encode(store::connectIniTemplate());
    // The bytes are already GBK, so they go out raw. A write error may only show when the buffer
    // is flushed, so the byte count and the flush together decide between 0 and 1.
    return std::fwrite(text.constData(), 1, size_t(text.size()), stdout) == size_t(text.size()) &&
                   std::fflush(stdout) == 0
               ? 0
               : 1;
  }
  if (args.size() < 3 || args[1] != QLatin1String("init")) return usage();
  const QString file = args[2];
  DemoOptions demo;
  demo.board = option(args, QStringLiteral("--board"), demo.board);
  demo.terminalAddress = option(args, QStringLiteral("--terminal"), demo.terminalAddress);
  // Checked before createSqlite, so a mistyped rule ends with the usage text and no database is
  // touched.
  if (demo.board != store::rotation_rule::kBigBoard && demo.board != store::rotation_rule::kFixedBoard) return usage();
  try {
    store::SystemClock clock;
    auto db = store::schema::createSqlite(file, clock);
    common::printLine(stdout, QStringLiteral("schema ready in %1").arg(QFileInfo(file).absoluteFilePath()));
    // The board and terminal values reach the database only through addDemoParlour; without --demo
    // the board is still checked, but neither value is used.
    if (args.contains(QStringLiteral("--demo")))
      for (const QString& line : addDemoParlour(*db, demo)) common::printLine(stdout, line);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "parlour-db: %s\n", e.what());
    return 1;
  }
  return 0;
}
