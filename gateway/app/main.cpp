// roomlink [--headless] [--config FILE] [--clock "yyyy-MM-dd HH:mm:ss"]
// roomlink --menu-download [--config FILE]
// roomlink --network-setup OLD_IP NEW_IP GATEWAY SERVER [--config FILE]
// roomlink --status | --check-config [--config FILE]

#include <QApplication>
#include <cstdio>
#include <functional>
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
#include "gateway/app/frmmain.h"
#include "gateway/app/headless.h"
#include "gateway/app/roomlink_status.h"
#include "gateway/commands/command_table.h"
#include "gateway/core/file_info.h"
#include "gateway/core/startup.h"
#include "store/clock.h"
#include "store/clock_option.h"
#include "store/config.h"
#include "store/secret.h"

// The version stamp that versionText() reads from this file.
[[gnu::used]] static const char kVersionStamp[] = "PARLOUR-FILEVERSION:" ROOMLINK_FILE_VERSION;

namespace {

const char kUsage[] =
    "usage: roomlink [--headless] [--config FILE] [--clock \"yyyy-MM-dd HH:mm:ss\"]\n"
    "       roomlink --menu-download [--config FILE]\n"
    "       roomlink --network-setup OLD_IP NEW_IP GATEWAY SERVER [--config FILE]\n"
    "       roomlink --status [--config FILE]        (exit 0 while it collects, else 1 and why)\n"
    "       roomlink --check-config [--config FILE]  (every key as read, then the problems; exit 0 or 1)\n"
    "       roomlink --help | --version";

// Status 2 marks a bad command line, and main returns it for a bad clock too; failures while
// running return 1.
int usage() {
  common::printLine(stderr, QString::fromUtf8(kUsage));
  return 2;
}

// A headless operator writing its boxes as console lines; answer is what every question gets.
common::HeadlessOperator headlessOperator(roomlink::StreamConsole& console, bool answer) {
  // The lambda keeps a reference to the console, so callers declare the console before the
  // operator and it outlives it.
  return common::HeadlessOperator(
      lcRoomlink(), [&console](const QString& line) { console.line(line); }, answer,
      answer ? QStringLiteral("确定 (headless)") : QStringLiteral("取消 (headless)"));
}

// One operator action without a desktop: the same domain code once, its question answered OK,
// console lines on standard output; non-zero with the reason on standard error when it fails.
int runOneShot(const store::IniFile& ini, const std::function<void(gateway::GatewayService&)>& action) {
  roomlink::StreamConsole console(stdout);
  common::HeadlessOperator op = headlessOperator(console, true);
  // One-shot actions run on system time; the clock chosen in main is not passed to them.
  store::SystemClock clock;
  gateway::GatewayService service(clock, console, op, gateway::commandTable());
  try {
    // The service is only opened, not started with startUp, and no event loop runs: the program
    // ends when the action returns.
    service.openOnly(ini);
  } catch (const std::exception&) {
    common::reportStartUpFailure(op, lcRoomlink(), common::currentReason());
    return 1;
  }
  try {
    action(service);
  } catch (const std::exception& e) {
    common::printLine(stderr, QString::fromUtf8(e.what()));
    return 1;
  }
  return 0;
}

// Codes and card passwords are digested with the machine key: a key the program cannot read would
// leave those commands without a reply while the gateway looks healthy. Checked once the database
// opens (a start that fails anyway makes no key).
bool keyReadable(common::Operator& op) {
  try {
    store::secret::requireKey();
    return true;
  } catch (const std::exception& e) {
    common::reportStartUpRefusal(op, lcRoomlink(), QString::fromUtf8(e.what()));
    return false;
  }
}

int runHeadless(QCoreApplication& app, const store::IniFile& ini, const QString& programFile,
                const store::ClockChoice& clock) {
  roomlink::StreamConsole console(stdout);
  if (!clock.notice.isEmpty()) console.line(clock.notice);
  // No update is started without a person to ask.
  common::HeadlessOperator op = headlessOperator(console, false);
  gateway::GatewayService service(*clock.clock, console, op, gateway::commandTable());
  common::quitOnSignals(app);
  try {
    if (!service.startUp(ini, programFile)) return 0;  // the updater takes over
  } catch (const gateway::PortError& e) {
    common::printLine(stderr, e.text());
    return 1;
  } catch (const std::exception&) {
    common::reportStartUpFailure(op, lcRoomlink(), common::currentReason());
    return 1;
  }
  if (!keyReadable(op)) return 1;
  common::printLine(stdout, QStringLiteral("Roomlink %1 running headless; SIGINT or SIGTERM ends it")
                                .arg(QLatin1String(ROOMLINK_FILE_VERSION)));
  // Under systemd (Type=notify): ready only once it collects; a gateway that does not is no
  // healthy service and ends (exit 3, which the unit does not restart).
  common::ServiceNotifier notifier(lcRoomlink());
  const quint16 port = service.settings().gatewayPort;
  auto statusNow = [&service, port]() -> QString {
    if (!service.collecting()) return QStringLiteral("not collecting");
    try {
      return roomlink::collectingStatus(service.db(), service.clock(), port);
    } catch (const std::exception& e) {
      qCWarning(lcRoomlink) << "status:" << e.what();
      return QStringLiteral("collecting on %1").arg(port);
    }
  };
  if (notifier.active()) {
    if (!service.collecting()) {
      const QString why = QStringLiteral("not collecting: data collection is off (autocj=1 starts it)");
      notifier.status(why);
      common::printLine(stderr, why);
      return 3;
    }
    notifier.ready(statusNow());
    notifier.feedWatchdog(statusNow);
  }
  const int rc = app.exec();
  if (notifier.active()) notifier.stopping();
  if (service.collecting()) service.stopCollection();
  return rc;
}

int runWindow(const store::IniFile& ini, const QString& programFile, QApplication& app,
              const store::ClockChoice& clock) {
  common::installQtTranslations();
  common::MessageBoxOperator op;
  roomlink::Tfmmain window(*clock.clock, op, gateway::commandTable());
  if (!clock.notice.isEmpty()) {
    common::printLine(stdout, clock.notice);
    window.console().line(clock.notice);
  }
  try {
    if (!window.startUp(ini, programFile)) return 0;
  } catch (const gateway::PortError& e) {
    common::printLine(stderr, e.text());
    op.inform(QStringLiteral("系统提示"), e.text(), common::Operator::Icon::Stop);
    return 1;
  } catch (const std::exception&) {
    common::reportStartUpFailure(op, lcRoomlink(), common::currentReason());
    return 1;
  }
  if (!keyReadable(op)) return 1;
  window.showMaximized();
  app.setQuitOnLastWindowClosed(false);  // hiding the window must not end the program
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  (void)kVersionStamp;
  common::readTimeZoneOnce();
  if (const int rc = common::answerHelpOrVersion(argc, argv, "roomlink", kUsage); rc >= 0) return rc;
  // Read before the application object: a wrong command line is answered without a display.
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  bool headless = false, menuDownload = false, status = false, checkConfig = false;
  QString clockAt;
  QStringList network;
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--headless")) {
      headless = true;
    } else if (args[i] == QLatin1String("--status")) {
      status = true;
    } else if (args[i] == QLatin1String("--check-config")) {
      checkConfig = true;
    } else if (args[i] == QLatin1String("--menu-download")) {
      menuDownload = true;
    } else if (args[i] == QLatin1String("--network-setup") && i + 4 < args.size()) {
      network = args.mid(i + 1, 4);
      i += 4;
    } else if (args[i] == QLatin1String("--config") && i + 1 < args.size()) {
      ++i;
    } else if (args[i] == QLatin1String("--clock") && i + 1 < args.size() && !args[i + 1].isEmpty()) {
      clockAt = args[++i];
    } else {
      return usage();
    }
  }
  if (int(headless) + int(menuDownload) + int(!network.isEmpty()) + int(status) + int(checkConfig) > 1) return usage();
  const bool gui = !headless && !menuDownload && network.isEmpty() && !status && !checkConfig;
  if (gui && !common::displayAvailable("roomlink")) return 1;
  std::unique_ptr<QCoreApplication> app(gui ? new QApplication(argc, argv) : new QCoreApplication(argc, argv));
  const store::IniFile ini(store::configPathFromArgs(args));
  store::secret::keyBeside(ini.path());
  if (checkConfig) {
    QList<common::ConfigKey> keys = common::databaseConfigKeys();
    keys += common::configKeys<gateway::GatewaySettings>(gateway::kGatewaySettingTable);
    return common::checkConfig(stdout, ini, keys,
                               [&ini](store::Db& db) { return gateway::loadSettings(ini, db).problems; });
  }
  for (const QString& p : common::encodingProblems(ini.path())) common::printLine(stderr, p);
  const common::DatabaseKeys databaseKeys = common::databaseKeys(ini);
  const store::ClockChoice clock = store::chooseClock(clockAt, databaseKeys.connectString, databaseKeys.odbcDriver);
  if (!clock.error.isEmpty()) {
    common::printLine(stderr, clock.error);
    return 2;
  }
  const QString programFile = QCoreApplication::applicationFilePath();
  if (status) {
    // From the database and the port: what a monitoring check or a shell asks.
    return runOneShot(ini, [](gateway::GatewayService& s) {
      const roomlink::Health h = roomlink::collectingHealth(s.db(), s.clock(), s.settings().gatewayPort);
      if (!h.healthy) throw std::runtime_error(h.line.toStdString());
      common::printLine(stdout, h.line);
    });
  }
  if (menuDownload) return runOneShot(ini, [](gateway::GatewayService& s) { s.downloadMenu(); });
  if (!network.isEmpty())
    return runOneShot(ini, [&network](gateway::GatewayService& s) {
      s.setUpTerminalNetwork({network[0], network[1], network[2], network[3]});
    });
  if (headless) return runHeadless(*app, ini, programFile, clock);
  return runWindow(ini, programFile, static_cast<QApplication&>(*app), clock);
}
