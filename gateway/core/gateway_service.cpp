/*
 * Brings the gateway up and switches collection on and off. startUp opens the database, loads the
 * settings, then builds the context and the datagram handler on top of them, and only then starts
 * collection and the timers. Collection can be toggled later without touching the scheduler or the
 * shift check.
 */
#include "gateway/core/gateway_service.h"

#include <QProcess>

#include "store/config.h"
#include "store/db.h"
#include "store/vocabulary/flags.h"

GatewayService::GatewayService(const Clock& clock, Console& console, common::Operator& op, const CommandTable& table,
                               QObject* parent)
    : QObject(parent), clock_(clock), console_(console), op_(op), table_(table), udp_(180) {
  launch_ = [](const QString& program) { return QProcess::startDetached(program, {}); };
  // Each scheduled step starts on a clean slate, whatever the step before it left behind.
  for (common::TickTimer* t : {&scheduler_, &shiftCheck_, &reminder_})
    t->setAfterTick([this] {
      // db_ is null until startUp has opened the database.
      if (db_) db_->endLeftoverTransaction();
    });
}

GatewayService::~GatewayService() {
  udp_.setHandler(nullptr);
}

bool GatewayService::startUp(const IniFile& ini, const QString& programDir) {
  for (const QString& p : ini.problems()) console_.line(p);
  db_.reset();
  db_ = openConfigured(ini, clock_);
  db_->setLockWait(kDatabaseLockWaitMs);

  // Returning here leaves the settings unread and starts neither collection nor timers, so the
  // caller must take false as the end of this run.
  if (checkForUpdate(*db_, programDir, op_, launch_) == UpdateCheck::UpdaterStarted) return false;

  settings_ = loadSettings(ini, *db_);
  if (settings_.fzd == flag::kYes) settings_.headOfficeConnectString = headOfficeConnectString(*db_);

  ctx_ = std::make_unique<Context>(Context{*db_, clock_, settings_, console_});
  udp_.setTerminalPort(settings_.terminalPort);
  handler_ = std::make_unique<DatagramHandler>(*ctx_, table_, udp_);
  udp_.setHandler(handler_.get());

  if (settings_.autocj == QStringLiteral("1")) startCollection();
  startScheduler();
  shiftCheck_.start();
  return true;
}

void GatewayService::startCollection() {
  if (!handler_) throw std::runtime_error("the gateway has not started up");
  // The download endpoint binds the gateway port unshared, so it has to let go before udp_ takes
  // the port.
  if (download_.state() != QAbstractSocket::UnconnectedState) download_.close();
  udp_.start(settings_.gatewayPort, listenAddress_);
  reminder_.start();
  console_.line(QStringLiteral("数据采集已开启"));
  emit collectionChanged(true);
}

void GatewayService::stopCollection() {
  udp_.stop();
  // Reminders run only alongside collection; scheduler_ and shiftCheck_ keep ticking.
  reminder_.stop();
  console_.line(QStringLiteral("数据采集关闭"));
  emit collectionChanged(false);
}

void GatewayService::startScheduler() {
  scheduler_.start();
  console_.line(QStringLiteral("开启技师自动下班以及自动圈牌"));
  if (settings_.autolp == QStringLiteral("1")) console_.line(QStringLiteral("开启缺技师时系统自动安排技师"));
}
