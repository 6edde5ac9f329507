// roomlink [--headless] [--config FILE]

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
#include "store/config.h"
#include "common/quit_on_signals.h"

// The version stamp that versionText() reads from this file.
[[gnu::used]] static const char kVersionStamp[] = "PARLOUR-FILEVERSION:" ROOMLINK_FILE_VERSION;

namespace {

const QString kConnectFailed = QStringLiteral("连接数据库失败，请检查连接配置！");

int usage() {
  common::printLine(stderr, QStringLiteral("usage: roomlink [--headless] [--config FILE]"));
  return 2;
}

int runHeadless(QCoreApplication& app, const IniFile& ini, const QString& programDir) {
  StreamConsole console(stdout);
  HeadlessOperator op(console);
  SystemClock clock;
  GatewayService service(clock, console, op, commandTable());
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

int runWindow(const IniFile& ini, const QString& programDir, QApplication& app) {
  MessageBoxOperator op;
  SystemClock clock;
  Tfmmain window(clock, op, commandTable());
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
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--headless")) continue;
    if (args[i] == QLatin1String("--config") && i + 1 < args.size()) {
      ++i;
      continue;
    }
    return usage();
  }
  const IniFile ini(configPathFromArgs(args));
  const QString programDir = QCoreApplication::applicationDirPath();
  if (headless) return runHeadless(*app, ini, programDir);
  return runWindow(ini, programDir, static_cast<QApplication&>(*app));
}
