// parlour-db: creates a stand-alone parlour database.
//   parlour-db init FILE [--demo] [--board 大轮牌|定位牌] [--terminal ADDRESS]
//   parlour-db sqlserver-script [--replace-views]   (prints the SQL Server script)
//   parlour-db connect-ini-template                  (prints the commented connect.ini, in GBK)
//   parlour-db backup DEST [--config FILE | --database FILE]   (online copy of the SQLite file, checked)
//   parlour-db sqlserver-apply --config FILE [--script FILE]   (the SQL Server script, batch by batch)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "common/log.h"
#include "common/print_line.h"
#include "common/program_options.h"
#include "common/start_up.h"
#include "store/config.h"
#include "store/connection_string.h"
#include "store/db.h"
#include "store/gbk.h"
#include "store/schema.h"
#include "store/vocabulary/technicians.h"
#include "tools/parlour-db/backup.h"
#include "tools/parlour-db/connect_ini_template.h"
#include "tools/parlour-db/demo_parlour.h"
#include "tools/parlour-db/sqlserver_apply.h"

namespace {

// The same text answers --help and a wrong call. It ends without a newline because usage() adds
// one when it prints.
const char kUsage[] =
    "usage: parlour-db init FILE [--demo] [--board 大轮牌|定位牌] [--terminal ADDRESS]\n"
    "       parlour-db sqlserver-script [--replace-views]\n"
    "       parlour-db connect-ini-template\n"
    "       parlour-db backup DEST [--config FILE | --database FILE]\n"
    "       parlour-db sqlserver-apply --config FILE [--script FILE]\n"
    "       parlour-db --help | --version";

// A wrong call ends with exit code 2 and a failed run with 1, so a script can tell them apart. The
// text goes to stderr, which keeps it out of a redirected script or template.
int usage() {
  std::fprintf(stderr, "%s\n", kUsage);
  return 2;
}

// Takes the word after the first occurrence of name, whatever that word is. A name that is missing
// or stands last gives def: "init a.db --terminal" keeps the default address.
QString option(const QStringList& args, const QString& name, const QString& def) {
  const qsizetype i = args.indexOf(name);
  return i >= 0 && i + 1 < args.size() ? args[i + 1] : def;
}

// The installed programs' connect.ini unless another is named.
const QString kInstalledConfig = QStringLiteral("/etc/parlour/connect.ini");

// Reads args[2] unchecked: main calls it only with three or more arguments. --database wins over
// --config, which is then not even read.
int backup(const QStringList& args) {
  const QString dest = args[2];
  QString source = option(args, QStringLiteral("--database"), QString());
  try {
    if (source.isEmpty()) {
      const store::IniFile ini(option(args, QStringLiteral("--config"), kInstalledConfig));
      const common::DatabaseKeys keys = common::databaseKeys(ini);
      // The connect string is only parsed here, with no connection opened. It tells which backend
      // the configuration names and, for SQLite, which file to copy.
      const store::ConnectionTarget target = store::parseConnectString(keys.connectString, keys.odbcDriver);
      // backupSqlite works on a database file, so a server target is refused before dest is
      // touched.
      if (target.backend != store::Backend::Sqlite)
        throw std::runtime_error(
            QStringLiteral("%1 names a SQL Server (%2): back it up on the server (BACKUP DATABASE)")
                .arg(ini.path(), target.shown)
                .toStdString());
      source = target.databaseName;
    }
    const BackupReport r = backupSqlite(source, dest);
    common::printLine(stdout, QStringLiteral("backup of %1 in %2: %3 pages, %4 bytes, integrity ok, %5 ms")
                                  .arg(source, dest)
                                  .arg(r.pages)
                                  .arg(r.bytes)
                                  .arg(r.milliseconds));
    return 0;
  } catch (const std::exception& e) {
    // The reasons thrown in this function were made with toStdString, which is UTF-8, so they are
    // decoded as UTF-8 before printing.
    common::printLine(stderr, QStringLiteral("parlour-db backup: ") + QString::fromUtf8(e.what()));
    return 1;
  }
}

// How long one batch of the script may run on the server before it is cancelled and the run stops.
constexpr int kScriptBatchWaitSeconds = 600;

// The configuration must be named: unlike backup, there is no fallback to the installed
// connect.ini. A --config without a value after it counts as a wrong call.
int sqlserverApply(const QStringList& args) {
  const qsizetype at = args.indexOf(QStringLiteral("--config"));
  if (at < 0 || at + 1 >= args.size()) return usage();
  const store::IniFile ini(args[at + 1]);
  try {
    QString script;
    const QString scriptFile = option(args, QStringLiteral("--script"), QString());
    // Without --script the built-in script is used and --replace-views is not looked at. To apply
    // that variant, print it with sqlserver-script and pass the file with --script.
    if (scriptFile.isEmpty()) {
      script = store::schema::sqlServerScript();
    } else {
      QFile f(scriptFile);
      if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(scriptFile, f.errorString()).toStdString());
      // UTF-8 is what sqlserver-script prints. A byte-order mark still in the text is dropped by
      // scriptBatches.
      script = QString::fromUtf8(f.readAll());
    }
    const common::DatabaseKeys keys = common::databaseKeys(ini);
    store::SystemClock clock;
    std::unique_ptr<store::Db> db = store::Db::open(keys.connectString, clock, keys.odbcDriver);
    // The backend is known from the opened connection. The check stands before the first batch, so
    // no T-SQL is sent to a SQLite file.
    if (db->backend() != store::Backend::SqlServer)
      throw std::runtime_error(
          QStringLiteral("%1 names no SQL Server: a SQLite file gets its schema from parlour-db init FILE")
              .arg(ini.path())
              .toStdString());
    // Making an index over a year of rows takes longer than a program's statement may wait.
    db->setStatementWait(kScriptBatchWaitSeconds);
    const QStringList batches = scriptBatches(script);
    const int n = applyBatches(*db, batches);
    common::printLine(stdout, QStringLiteral("%1 batches applied").arg(n));
    return 0;
  } catch (const std::exception&) {
    // currentReason() is given no exception, so it has to be called here, while the caught one is
    // still being handled.
    common::printLine(stderr, QStringLiteral("parlour-db sqlserver-apply: ") + common::currentReason());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A result of 0 or more is the exit code of an answered --help or --version; a negative one
  // means that the command line is still to be handled.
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
  // The count must be exact: with a further word the call falls through to the init test below and
  // ends in usage().
  if (args.size() == 2 && args[1] == QLatin1String("connect-ini-template")) {
    // connect.ini is read as GBK.
    const QByteArray text = store::gbk::encode(store::connectIniTemplate());
    // The text is GBK bytes by now, so it is written raw instead of through printLine, which takes
    // a QString. Flushing is part of the test because a full disk may show only when the buffer is
    // written out.
    return std::fwrite(text.constData(), 1, size_t(text.size()), stdout) == size_t(text.size()) &&
                   std::fflush(stdout) == 0
               ? 0
               : 1;
  }
  // "backup" without DEST does not match here and ends in usage() two lines below.
  if (args.size() >= 3 && args[1] == QLatin1String("backup")) return backup(args);
  if (args.size() >= 2 && args[1] == QLatin1String("sqlserver-apply")) return sqlserverApply(args);
  if (args.size() < 3 || args[1] != QLatin1String("init")) return usage();
  const QString file = args[2];
  DemoOptions demo;
  // The defaults come from DemoOptions itself, so an option left out keeps the value set in
  // demo_parlour.h.
  demo.board = option(args, QStringLiteral("--board"), demo.board);
  demo.terminalAddress = option(args, QStringLiteral("--terminal"), demo.terminalAddress);
  // Tested before createSqlite, so a mistyped board leaves no database file behind. The test holds
  // without --demo too, although the board is used only by the demo data.
  if (demo.board != store::rotation_rule::kBigBoard && demo.board != store::rotation_rule::kFixedBoard) return usage();
  try {
    store::SystemClock clock;
    auto db = store::schema::createSqlite(file, clock);
    common::printLine(stdout, QStringLiteral("schema ready in %1").arg(QFileInfo(file).absoluteFilePath()));
    if (args.contains(QStringLiteral("--demo")))
      for (const QString& line : addDemoParlour(*db, demo)) common::printLine(stdout, line);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "parlour-db: %s\n", e.what());
    return 1;
  }
  return 0;
}
