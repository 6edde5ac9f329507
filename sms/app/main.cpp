// textpost [--headless] [--config FILE] [--balance-interval SECONDS] [--clock "yyyy-MM-dd HH:mm:ss"]
// textpost --status | --check-config [--config FILE]
// textpost [--config FILE] --import | --group-send | --business-report | --export ...  (desk work, see desk_cli.h)

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <memory>

#include "common/config_check.h"
#include "common/headless_operator.h"
#include "common/log.h"
#include "common/message_box_operator.h"
#include "common/print_line.h"
#include "common/program_options.h"
#include "common/qt_translation.h"
#include "common/quit_on_signals.h"
#include "common/service_notify.h"
#include "common/start_up.h"
#include "common/time_zone.h"
#include "sms/app/desk_cli.h"
#include "sms/app/frmmain.h"
#include "sms/app/headless.h"
#include "sms/app/textpost_status.h"
#include "sms/service/gateway_client.h"
#include "sms/service/instance_guard.h"
#include "store/clock.h"
#include "store/clock_option.h"
#include "store/config.h"
#include "store/db.h"
#include "store/secret.h"
#include "store/state_folder.h"

namespace {

// Serves both --help and the refusal of a wrong command line. It holds Chinese text, so it must be
// read as UTF-8 and not in the local encoding.
const char kUsage[] =
    "usage: textpost [--headless] [--config FILE] [--balance-interval SECONDS] [--clock \"yyyy-MM-dd HH:mm:ss\"]\n"
    "       textpost [--config FILE] --import NUMBERS_FILE --text TEXT\n"
    "       textpost [--config FILE] --group-send --member-type TYPE|全部对象 --text TEXT\n"
    "       textpost [--config FILE] --business-report [--send]\n"
    "       textpost [--config FILE] --export live|query FILE.xlsx [--from yyyy-MM-dd] [--to yyyy-MM-dd]\n"
    "       textpost --status [--config FILE]        (exit 0 while a copy sends, else 1 and why)\n"
    "       textpost --check-config [--config FILE]  (every key as read, then the problems; exit 0 or 1)\n"
    "       textpost --help | --version";

void usage() { common::printLine(stderr, QString::fromUtf8(kUsage)); }

// --status and --check-config: a report for a shell or a monitoring check, nothing started.
int reportOnly(int argc, char** argv, const QStringList& args, bool status) {
  // A core application is enough for a report and needs no display.
  QCoreApplication app(argc, argv);
  const store::IniFile ini(store::configPathFromArgs(args));
  // The key's place is set before the settings are read, because smspwd may be stored sealed.
  // main() keeps the same order.
  store::secret::keyBeside(ini.path());
  const sms::SmsSettings settings = sms::readSmsSettings(ini);
  // --check-config ends in this branch, before the instance lock is tried or the database opened.
  // A file that reads well but would not send still gets a problem, through notSendingReason().
  if (!status) {
    QList<common::ConfigKey> keys = common::databaseConfigKeys();
    keys += common::configKeys<sms::SmsSettings>(sms::kSmsSettingTable);
    QStringList problems;
    if (!settings.problem.isEmpty()) problems << settings.problem;
    if (const QString why = textpost::notSendingReason(settings); !why.isEmpty()) problems << why;
    return common::checkConfig(stdout, ini, keys, {}, problems);
  }
  const QString stateFolder = store::stateFolderFor(ini.path());
  bool copyRunning = false;
  QString lockPath;
  {
    // Taken for a moment when free: no copy runs.
    sms::InstanceGuard probe(QString::fromUtf8(sms::InstanceGuard::kName), stateFolder);
    // Three results are told apart: lock taken means no copy runs, held by a copy means one does,
    // and another failure ends with 1 below. The middle case rests on the wording of why(), so
    // changing that text would turn a running copy into a failure.
    copyRunning = !probe.acquired() && probe.why().contains(QLatin1String("held by a running copy"));
    // Copied out because the probe, and with it the lock, is gone at the end of this block, before
    // the database is opened.
    lockPath = probe.path();
    if (!probe.acquired() && !copyRunning) {
      common::printLine(stderr, probe.why());
      return 1;
    }
  }
  try {
    store::SystemClock clock;
    std::unique_ptr<store::Db> db = common::openDatabase(ini, clock);
    const textpost::Health h = textpost::textpostHealth(*db, settings, copyRunning, lockPath);
    // The stream follows the exit code: the healthy line goes to standard output with 0, the other
    // to standard error with 1.
    common::printLine(h.healthy ? stdout : stderr, h.line);
    return h.healthy ? 0 : 1;
  } catch (const std::exception&) {
    common::printLine(stderr, QStringLiteral("database: ") + common::currentReason());
    return 1;
  }
}

}  // namespace

// Exit codes: 1 when the start fails or is refused, 2 for a wrong command line or clock, 3 when
// systemd waits for a service that does not send; otherwise the event loop's own code.
int main(int argc, char** argv) {
  common::readTimeZoneOnce();
  // A negative result means that neither option was given and the start goes on.
  if (const int rc = common::answerHelpOrVersion(argc, argv, "textpost", kUsage); rc >= 0) return rc;
  bool headless = false, status = false, checkConfig = false;
  QStringList rawArgs;
  // This first pass only collects the modes, which decide what kind of application is built;
  // unknown arguments are refused further down. It starts at 0 so rawArgs keeps the program name,
  // which the later loop skips.
  for (int i = 0; i < argc; ++i) {
    rawArgs << QString::fromLocal8Bit(argv[i]);
    if (QByteArray(argv[i]) == "--headless") headless = true;
    if (QByteArray(argv[i]) == "--status") status = true;
    if (QByteArray(argv[i]) == "--check-config") checkConfig = true;
  }
  // Desk commands leave here because the strict loop below knows none of their options and would
  // answer --import with the usage text.
  if (textpost::isDeskCommand(rawArgs)) {
    // Queueing work for a server or a cron job: no window, no instance lock, nothing sent from here.
    QCoreApplication app(argc, argv);
    store::secret::keyBeside(store::configPathFromArgs(rawArgs));
    return textpost::runDeskCommand(QCoreApplication::arguments());
  }
  // Read before the application object: a wrong command line is answered without a display.
  const QStringList& args = rawArgs;

  int balanceSeconds = sms::TextpostService::kBalanceMs / 1000;
  QString clockAt;
  // Each known option continues, stepping over its value where it has one; whatever falls through
  // ends with the usage text and 2. So "--config" as the last argument is refused for its lacking
  // value.
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--headless") || args[i] == QLatin1String("--status") ||
        args[i] == QLatin1String("--check-config"))
      continue;
    if (args[i] == QLatin1String("--clock") && i + 1 < args.size() && !args[i + 1].isEmpty()) {
      clockAt = args[++i];
      continue;
    }
    // The value is only stepped over here; configPathFromArgs() takes it from the same list later.
    if (args[i] == QLatin1String("--config") && i + 1 < args.size()) {
      ++i;
      continue;
    }
    bool ok = false;
    // The comma expression stores the number first and then tests ok. "abc" fails on ok and "0" on
    // the range, and both end in the usage text, so the overwritten balanceSeconds is not used.
    if (args[i] == QLatin1String("--balance-interval") && i + 1 < args.size() &&
        (balanceSeconds = args[i + 1].toInt(&ok), ok) && balanceSeconds > 0) {
      ++i;
      continue;
    }
    usage();
    return 2;
  }
  // The flags count as 0 or 1, so "--headless --status" adds up to 2 and is refused.
  if (int(headless) + int(status) + int(checkConfig) > 1) {
    usage();
    return 2;
  }
  // Must return before the application object below is built: reportOnly() makes its own, and Qt
  // allows one at a time.
  if (status || checkConfig) return reportOnly(argc, argv, args, status);
  // Asked before QApplication is built, since that ends the process itself when it finds no
  // display.
  if (!headless && !common::displayAvailable("textpost")) return 1;
  // Declared before the database, gateway and window, so it is destroyed after them; widgets must
  // not outlive their application.
  std::unique_ptr<QCoreApplication> app(headless ? new QCoreApplication(argc, argv) : new QApplication(argc, argv));

  // Headless, the waiting messages are kept: nothing is deleted without a person to ask.
  common::HeadlessOperator headlessOp(
      lcTextpost(), [](const QString& line) { common::printLine(stdout, line); }, false,
      QStringLiteral("Cancel (headless keeps them)"));
  common::MessageBoxOperator boxOp;
  if (!headless) common::installQtTranslations();
  common::Operator& op = headless ? static_cast<common::Operator&>(headlessOp) : boxOp;

  store::IniFile ini(store::configPathFromArgs(args));
  store::secret::keyBeside(ini.path());
  const QString stateFolder = store::stateFolderFor(ini.path());
  const common::DatabaseKeys databaseKeys = common::databaseKeys(ini);
  const store::ClockChoice clockChoice =
      store::chooseClock(clockAt, databaseKeys.connectString, databaseKeys.odbcDriver);
  if (!clockChoice.error.isEmpty()) {
    common::printLine(stderr, clockChoice.error);
    return 2;
  }
  if (!clockChoice.notice.isEmpty()) common::printLine(stdout, clockChoice.notice);
  // Refers into clockChoice, which therefore has to outlive the database opened with this clock.
  const store::Clock& clock = *clockChoice.clock;

  // Before the database: a second copy must not touch it.
  sms::InstanceGuard guard(QString::fromUtf8(sms::InstanceGuard::kName), stateFolder);
  // The guard is a local of main() declared before the database, so the lock is held until the
  // database has been closed again.
  if (!guard.acquired()) {
    common::printLine(stderr, guard.why());
    op.inform(QStringLiteral("信息"), sms::alreadyRunningText());
    return 1;
  }

  for (const QString& p : ini.problems())
    common::printLine(headless ? stdout : stderr, ini.path() + QStringLiteral(": ") + p);
  for (const QString& p : common::encodingProblems(ini.path())) common::printLine(stderr, p);
  sms::SmsSettings settings = sms::readSmsSettings(ini);
  // Why a key could not be read, for the log: the start check shows only that it is missing.
  if (!settings.problem.isEmpty()) common::printLine(stderr, ini.path() + QStringLiteral(": ") + settings.problem);
  // A problem is only printed and the start goes on; a refusal ends it.
  if (!settings.refusal.isEmpty()) {
    common::reportStartUpFailure(op, lcTextpost(), ini.path() + QStringLiteral(": ") + settings.refusal,
                                 common::Operator::Icon::Information);
    return 1;
  }
  // Set after the guard, whose path the fallback needs, and before settings is moved away. With a
  // state folder /var/lib/x the journal is /var/lib/x/textpost.journal.
  settings.journalPath = stateFolder.isEmpty() ? sms::SendJournal::placeFor(ini.path(), guard.path())
                                               : QDir(stateFolder).filePath(QStringLiteral("textpost.journal"));

  std::unique_ptr<store::Db> db;
  try {
    db = common::openDatabase(ini, clock);
  } catch (const std::exception&) {
    // currentReason() takes no argument, so it has to be called inside the handler, while the
    // exception is current.
    common::reportStartUpFailure(op, lcTextpost(), common::currentReason(), common::Operator::Icon::Information);
    return 1;
  }
  // Only once the database opens: a start that fails anyway writes no file and makes no key.
  try {
    store::secret::requireKey();
  } catch (const std::exception& e) {
    common::reportStartUpRefusal(op, lcTextpost(), QString::fromUtf8(e.what()));
    return 1;
  }
  try {
    // Failing to seal does not stop the start: the settings were read into memory above and do not
    // depend on this rewrite of the file.
    if (store::secret::sealInPlace(ini, QStringLiteral("smspwd")))
      common::printLine(headless ? stdout : stderr,
                        ini.path() + QStringLiteral(": smspwd sealed with this machine's key"));
  } catch (const std::exception& e) {
    common::printLine(stderr, ini.path() + QStringLiteral(": smspwd left as it was: ") + QString::fromUtf8(e.what()));
  }
  // Built while settings is still whole, and outside the try block so that it outlives the runner
  // or window using it.
  sms::HttpSmsGateway gateway(settings.gateway);

  try {
    // Messages are dated and their days counted on the database's time, as the front desk dates its own.
    const store::Clock& databaseTime = db->clock();
    if (headless) {
      // Taken before the next line moves settings away; after that settings must not be read.
      const QString notSending = textpost::notSendingReason(settings);
      textpost::HeadlessRunner runner(*db, databaseTime, ini, std::move(settings), gateway, op);
      // Set before startUp(), so the service starts with the chosen interval.
      runner.service().setBalanceIntervalMs(balanceSeconds * 1000);
      common::quitOnSignals(*app);
      runner.startUp();
      // Under systemd (Type=notify): ready only once it sends; a Textpost that cannot is no
      // healthy service and ends with the reason (exit 3, which the unit does not restart).
      common::ServiceNotifier notifier(lcTextpost());
      if (notifier.active()) {
        // notSending is empty when the settings gave no reason, and then the general text is used.
        if (!runner.service().running()) {
          const QString why = QStringLiteral("not sending: ") +
                              (notSending.isEmpty() ? QStringLiteral("the send service did not start") : notSending);
          notifier.status(why);
          common::printLine(stderr, why);
          return 3;
        }
        int waiting = 0;
        QString balance;
        QObject::connect(&runner.service(), &sms::TextpostService::countsChanged,
                         [&waiting](const sms::StatusCounts& c) { waiting = c.waiting; });
        QObject::connect(&runner.service(), &sms::TextpostService::balanceChecked,
                         [&balance](const sms::BalanceResult& r) {
                           // A failed check leaves the last known balance in the status.
                           if (r.kind == sms::BalanceResult::Enough || r.kind == sms::BalanceResult::Alarm)
                             balance = r.detail;
                         });
        try {
          // startUp() ran before the connections above, so counts it emitted were not caught; this
          // query gives the first figure. If it fails, the status begins with 0 and later counts
          // correct it.
          waiting = textpost::waitingMessages(*db);
        } catch (const std::exception& e) {
          qCWarning(lcTextpost) << "status:" << e.what();
        }
        // Captures by reference, so each call gives the state of that moment: first for ready(),
        // then for the watchdog.
        auto statusNow = [&] {
          return runner.service().running() ? textpost::sendingStatus(waiting, balance)
                                            : QStringLiteral("not sending: the send service was stopped");
        };
        notifier.ready(statusNow());
        notifier.feedWatchdog(statusNow);
        const int rc = app->exec();
        notifier.stopping();
        return rc;
      }
      return app->exec();
    }
    textpost::Tfmmain window(*db, databaseTime, ini, std::move(settings), gateway, boxOp);
    window.service().setBalanceIntervalMs(balanceSeconds * 1000);
    // Runs before the window is shown, so its start-up questions come first.
    window.startUp();
    window.showMaximized();
    return app->exec();
  } catch (const store::DbError&) {
    // Reached when building or starting the runner or window meets a database error.
    common::reportStartUpFailure(op, lcTextpost(), common::currentReason(), common::Operator::Icon::Information);
    return 1;
  }
}
