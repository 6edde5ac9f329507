// roomlink [--headless] [--config FILE] [--clock "yyyy-MM-dd HH:mm:ss"]

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <memory>

#include "gateway/app/frmmain.h"
#include "common/print_line.h"
#include "gateway/app/headless.h"
#include "gateway/app/message_box_operator.h"
#include "gateway/commands/command_table.h"
#include "gateway/core/file_info.h"
#include "store/clock.h"
#include "store/clock_option.h"
#include "store/config.h"
#include "common/quit_on_signals.h"

// The version stamp that versionText() reads from this file.
[[gnu::used]] static const char kVersionStamp[] = "PARLOUR-FILEVERSION:" ROOMLINK_FILE_VERSION;

namespace {

const QString kConnectFailed = QStringLiteral("连接数据库失败，请检查连接配置！");

int usage() {
  common::printLine(stderr, QStringLiteral("usage: roomlink [--headless] [--config FILE] [--clock \"yyyy-MM-dd HH:mm:ss\"]"));
  return 2;
}

int runHeadless(QCoreApplication& app, const IniFile& ini, const QString& programDir, const ClockChoice& clock) {
  StreamConsole console(stdout);
  if (!clock.notice.isEmpty()) console.line(clock.notice);
  HeadlessOperator op(console);
  GatewayService service(*clock.clock, console, op, commandTable());
  common::quitOnSignals(app);
  try {
    if (!service.startUp(ini, programDir)) return 0;  // the updater takes over
  } catch (const std::exception& e) {
    common::printLine(stderr, kConnectFailed);
    common::printLine(stderr, QString::fromUtf8(e.what()));
    return 1;
  }
  common::printLine(stdout, QStringLiteral("Roomlink %1 running headless; SIGINT or SIGTERM ends it").arg(QLatin1String(ROOMLINK_FILE_VERSION)));
  const int rc = app.exec();
  if (service.collecting()) service.stopCollection();
  return rc;
}

int runWindow(const IniFile& ini, const QString& programDir, QApplication& app, const ClockChoice& clock) {
  MessageBoxOperator op;
  Tfmmain window(*clock.clock, op, commandTable());
  if (!clock.notice.isEmpty()) {
    common::printLine(stdout, clock.notice);
    window.console().line(clock.notice);
  }
  try {
    if (!window.startUp(ini, programDir)) return 0;
  } catch (const std::exception& e) {
    common::printLine(stderr, kConnectFailed);
    common::printLine(stderr, QString::fromUtf8(e.what()));
    QMessageBox::critical(nullptr, QStringLiteral("系统提示"), kConnectFailed, QMessageBox::Ok | QMessageBox::Cancel);
    return 1;
  }
  window.showMaximized();
  app.setQuitOnLastWindowClosed(false);  // hiding the window must not end the program
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  (void)kVersionStamp;
  bool headless = false;
  for (int i = 1; i < argc; ++i)
    if (QByteArray(argv[i]) == "--headless") headless = true;
  std::unique_ptr<QCoreApplication> app(headless ? new QCoreApplication(argc, argv) : new QApplication(argc, argv));
  const QStringList args = QCoreApplication::arguments();
  QString clockAt;
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--headless")) continue;
    if (args[i] == QLatin1String("--config") && i + 1 < args.size()) {
      ++i;
      continue;
    }
    if (args[i] == QLatin1String("--clock") && i + 1 < args.size() && !args[i + 1].isEmpty()) {
      clockAt = args[++i];
      continue;
    }
    return usage();
  }
  const IniFile ini(configPathFromArgs(args));
  const ClockChoice clock = chooseClock(clockAt, ini.read(QStringLiteral("connectstring")),
                                        ini.read(QStringLiteral("odbcdriver"), QStringLiteral("FreeTDS")));
  if (!clock.error.isEmpty()) {
    common::printLine(stderr, clock.error);
    return 2;
  }
  const QString programDir = QCoreApplication::applicationDirPath();
  if (headless) return runHeadless(*app, ini, programDir, clock);
  return runWindow(ini, programDir, static_cast<QApplication&>(*app), clock);
}
