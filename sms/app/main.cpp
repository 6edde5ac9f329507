// textpost [--headless] [--config FILE] [--balance-interval SECONDS] [--clock "yyyy-MM-dd HH:mm:ss"]
// textpost [--config FILE] --import | --group-send | --business-report | --export ...  (desk work, see desk_cli.h)

#include <QApplication>
#include <cstdio>
#include <memory>

#include "common/headless_operator.h"
#include "common/log.h"
#include "common/message_box_operator.h"
#include "common/print_line.h"
#include "common/program_options.h"
#include "common/qt_translation.h"
#include "common/quit_on_signals.h"
#include "common/start_up.h"
#include "sms/app/desk_cli.h"
#include "sms/app/frmmain.h"
#include "sms/app/headless.h"
#include "sms/service/gateway_client.h"
#include "sms/service/instance_guard.h"
#include "store/clock.h"
#include "store/clock_option.h"
#include "store/config.h"
#include "store/db.h"
#include "store/secret.h"

namespace {

const char kUsage[] =
    "usage: textpost [--headless] [--config FILE] [--balance-interval SECONDS] [--clock \"yyyy-MM-dd HH:mm:ss\"]\n"
    "       textpost [--config FILE] --import NUMBERS_FILE --text TEXT\n"
    "       textpost [--config FILE] --group-send --member-type TYPE|全部对象 --text TEXT\n"
    "       textpost [--config FILE] --business-report [--send]\n"
    "       textpost [--config FILE] --export live|query FILE.xlsx [--from yyyy-MM-dd] [--to yyyy-MM-dd]\n"
    "       textpost --help | --version";

void usage() { common::printLine(stderr, QString::fromUtf8(kUsage)); }

}  // namespace

int main(int argc, char** argv) {
  if (const int rc = common::answerHelpOrVersion(argc, argv, "textpost", kUsage); rc >= 0) return rc;
  bool headless = false;
  QStringList rawArgs;
  for (int i = 0; i < argc; ++i) {
    rawArgs << QString::fromLocal8Bit(argv[i]);
    if (QByteArray(argv[i]) == "--headless") headless = true;
  }
  if (textpost::isDeskCommand(rawArgs)) {
    // Queueing work for a server or a cron job: no window, no instance lock, nothing sent from here.
    QCoreApplication app(argc, argv);
    return textpost::runDeskCommand(QCoreApplication::arguments());
  }
  // Read before the application object: a wrong command line is answered without a display.
  const QStringList& args = rawArgs;

  int balanceSeconds = sms::TextpostService::kBalanceMs / 1000;
  QString clockAt;
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--headless")) continue;
    if (args[i] == QLatin1String("--clock") && i + 1 < args.size() && !args[i + 1].isEmpty()) {
      clockAt = args[++i];
      continue;
    }
    if (args[i] == QLatin1String("--config") && i + 1 < args.size()) {
      ++i;
      continue;
    }
    bool ok = false;
    if (args[i] == QLatin1String("--balance-interval") && i + 1 < args.size() &&
        (balanceSeconds = args[i + 1].toInt(&ok), ok) && balanceSeconds > 0) {
      ++i;
      continue;
    }
    usage();
    return 2;
  }
  if (!headless && !common::displayAvailable("textpost")) return 1;
  std::unique_ptr<QCoreApplication> app(headless ? new QCoreApplication(argc, argv) : new QApplication(argc, argv));

  // Headless, the waiting messages are kept: nothing is deleted without a person to ask.
  common::HeadlessOperator headlessOp(
      lcTextpost(), [](const QString& line) { common::printLine(stdout, line); }, false,
      QStringLiteral("Cancel (headless keeps them)"));
  common::MessageBoxOperator boxOp;
  if (!headless) common::installQtTranslations();
  common::Operator& op = headless ? static_cast<common::Operator&>(headlessOp) : boxOp;

  store::IniFile ini(store::configPathFromArgs(args));
  const common::DatabaseKeys databaseKeys = common::databaseKeys(ini);
  const store::ClockChoice clockChoice =
      store::chooseClock(clockAt, databaseKeys.connectString, databaseKeys.odbcDriver);
  if (!clockChoice.error.isEmpty()) {
    common::printLine(stderr, clockChoice.error);
    return 2;
  }
  if (!clockChoice.notice.isEmpty()) common::printLine(stdout, clockChoice.notice);
  const store::Clock& clock = *clockChoice.clock;

  // Before the database: a second copy must not touch it.
  sms::InstanceGuard guard;
  if (!guard.acquired()) {
    common::printLine(stderr, guard.why());
    op.inform(QStringLiteral("信息"), sms::alreadyRunningText());
    return 1;
  }

  for (const QString& p : ini.problems())
    common::printLine(headless ? stdout : stderr, ini.path() + QStringLiteral(": ") + p);
  sms::SmsSettings settings = sms::readSmsSettings(ini);
  // Why a key could not be read, for the log: the start check shows only that it is missing.
  if (!settings.problem.isEmpty()) common::printLine(stderr, ini.path() + QStringLiteral(": ") + settings.problem);
  if (!settings.refusal.isEmpty()) {
    common::reportStartUpFailure(op, lcTextpost(), ini.path() + QStringLiteral(": ") + settings.refusal);
    return 1;
  }
  settings.journalPath = sms::SendJournal::placeFor(ini.path(), guard.path());

  std::unique_ptr<store::Db> db;
  try {
    db = common::openDatabase(ini, clock);
  } catch (const std::exception&) {
    common::reportStartUpFailure(op, lcTextpost(), common::currentReason());
    return 1;
  }
  // Only once the database opens: a start that fails anyway writes no file and makes no key.
  try {
    if (store::secret::sealInPlace(ini, QStringLiteral("smspwd")))
      common::printLine(headless ? stdout : stderr,
                        ini.path() + QStringLiteral(": smspwd sealed with this machine's key"));
  } catch (const std::exception& e) {
    common::printLine(stderr, ini.path() + QStringLiteral(": smspwd left as it was: ") + QString::fromUtf8(e.what()));
  }
  sms::HttpSmsGateway gateway(settings.gateway);

  try {
    // Messages are dated and their days counted on the database's time, as the front desk dates its own.
    const store::Clock& databaseTime = db->clock();
    if (headless) {
      textpost::HeadlessRunner runner(*db, databaseTime, ini, std::move(settings), gateway, op);
      runner.service().setBalanceIntervalMs(balanceSeconds * 1000);
      common::quitOnSignals(*app);
      runner.startUp();
      return app->exec();
    }
    textpost::Tfmmain window(*db, databaseTime, ini, std::move(settings), gateway, boxOp);
    window.service().setBalanceIntervalMs(balanceSeconds * 1000);
    window.startUp();
    window.showMaximized();
    return app->exec();
  } catch (const store::DbError&) {
    common::reportStartUpFailure(op, lcTextpost(), common::currentReason());
    return 1;
  }
}
