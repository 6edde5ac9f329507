// textpost [--headless] [--config FILE] [--balance-interval SECONDS]

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <memory>

#include "sms/app/frmmain.h"
#include "common/print_line.h"
#include "sms/app/headless.h"
#include "sms/service/gateway_client.h"
#include "sms/service/instance_guard.h"
#include "store/clock.h"
#include "store/config.h"
#include "common/quit_on_signals.h"
#include "store/db.h"

namespace {

void usage() { common::printLine(stderr, QStringLiteral("usage: textpost [--headless] [--config FILE] [--balance-interval SECONDS]")); }

}  // namespace

int main(int argc, char** argv) {
  bool headless = false;
  for (int i = 1; i < argc; ++i)
    if (QByteArray(argv[i]) == "--headless") headless = true;
  std::unique_ptr<QCoreApplication> app(headless ? new QCoreApplication(argc, argv) : new QApplication(argc, argv));
  const QStringList args = QCoreApplication::arguments();

  int balanceSeconds = TextpostService::kBalanceMs / 1000;
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--headless")) continue;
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

  auto tell = [headless](const QString& caption, const QString& text) {
    if (headless) common::printLine(stdout, QStringLiteral("[%1] %2").arg(caption, text));
    else QMessageBox::information(nullptr, caption, text);
  };

  // Before anything else: a second copy must not touch the database.
  InstanceGuard guard;
  if (!guard.acquired()) {
    tell(QStringLiteral("信息"), alreadyRunningText());
    return 1;
  }

  IniFile ini(configPathFromArgs(args));
  for (const QString& p : ini.problems()) common::printLine(headless ? stdout : stderr, ini.path() + QStringLiteral(": ") + p);
  SmsSettings settings = readSmsSettings(ini);
  settings.journalPath = SendJournal::besideLock(guard.path());
  if (!settings.problem.isEmpty()) common::printLine(headless ? stdout : stderr, ini.path() + QStringLiteral(": ") + settings.problem);

  SystemClock clock;
  std::unique_ptr<Db> db;
  try {
    db = openConfigured(ini, clock);
  } catch (const DbError& e) {
    common::printLine(stderr, e.text());
    tell(QStringLiteral("系统提示"), QStringLiteral("连接数据库失败，请检查连接配置！"));
    return 1;
  }
  HttpSmsGateway gateway(settings.gateway);

  try {
    if (headless) {
      HeadlessRunner runner(*db, clock, ini, std::move(settings), gateway);
      runner.service().setBalanceIntervalMs(balanceSeconds * 1000);
      common::quitOnSignals(*app);
      runner.startUp();
      return app->exec();
    }
    Tfmmain window(*db, clock, ini, std::move(settings), gateway);
    window.service().setBalanceIntervalMs(balanceSeconds * 1000);
    window.startUp();
    window.showMaximized();
    return app->exec();
  } catch (const DbError& e) {
    common::printLine(stderr, e.text());
    tell(QStringLiteral("系统提示"), QStringLiteral("连接数据库失败，请检查连接配置！"));
    return 1;
  }
}
