#include "gateway/service/gateway_service.h"

#include <QProcess>

#include "common/start_up.h"
#include "gateway/devices/menu_download.h"
#include "store/config.h"
#include "store/db.h"
#include "store/gbk.h"

namespace gateway {

GatewayService::GatewayService(const store::Clock& clock, Console& console, common::Operator& op,
                               const CommandTable& table, QObject* parent)
    : QObject(parent), clock_(clock), console_(console), op_(op), table_(table), udp_(180) {
  launch_ = [](const QString& program) { return QProcess::startDetached(program, {}); };
  // Each scheduled step starts on a clean slate, whatever the step before it left behind.
  for (common::TickTimer* t : {&scheduler_, &shiftCheck_, &reminder_}) {
    // db_ is looked up at each tick through this, because it is still empty here and openDatabase
    // replaces it.
    t->setAfterTick([this] {
      if (db_) db_->endLeftoverTransaction();
    });
    // The three timers share one connection, so a unit open on it counts as busy for each of them.
    t->setBusyCheck([this] { return db_ && db_->unitOpen(); });
  }
}

// Members are destroyed in reverse order, handler_ before udp_, so the server must let go of the
// pointer first.
GatewayService::~GatewayService() { udp_.setHandler(nullptr); }

bool GatewayService::startUp(const store::IniFile& ini, const QString& programFile) {
  openDatabase(ini);
  if (checkForUpdate(*db_, programFile, op_, launch_) == UpdateCheck::UpdaterStarted) return false;
  loadState(ini);

  ini_ = std::make_unique<store::IniFile>(ini);
  // The steps date their rows and compare them with getdate(): they run on the database's time.
  schedulerPass_ = std::make_unique<Scheduler>(*db_, db_->clock(), settings_, console_);
  shiftCheckPass_ =
      std::make_unique<ShiftCheck>(*db_, db_->clock(), *ini_, settings_.board, console_, settings_.rankByShift);
  // An error ends that tick only; the timer logs its reason and runs again.
  scheduler_.setBody([this] { schedulerPass_->tick(); });
  shiftCheck_.setBody([this] { shiftCheckPass_->tick(); });

  if (settings_.startCollection) startCollection();
  startScheduler();
  shiftCheck_.start();
  return true;
}

void GatewayService::openOnly(const store::IniFile& ini) {
  openDatabase(ini);
  loadState(ini);
}

void GatewayService::openDatabase(const store::IniFile& ini) {
  for (const QString& p : ini.problems()) console_.line(p);
  // The old connection is dropped before the new one opens; if opening throws, connected() is
  // false.
  db_.reset();
  db_ = common::openDatabase(ini, clock_);
  db_->setLockWait(kDatabaseLockWaitMs);
}

void GatewayService::loadState(const store::IniFile& ini) {
  settings_ = loadSettings(ini, *db_);
  for (const QString& p : settings_.problems) console_.line(p);
  if (const QString notice = blockPhoneNotice(ini); !notice.isEmpty()) console_.line(notice);
  if (settings_.headOfficeMembers) settings_.headOfficeConnectString = headOfficeConnectString(*db_);

  // Commands date their rows on the database's time, as the front desk and getdate() do.
  ctx_ = std::make_unique<Context>(Context{*db_, db_->clock(), settings_, console_, &op_});
  udp_.setTerminalPort(settings_.terminalPort);
  download_.setTerminalPort(settings_.terminalPort);
  handler_ = std::make_unique<DatagramHandler>(*ctx_, table_, udp_);
  udp_.setHandler(handler_.get());
  reminderTick_ = std::make_unique<ReminderTick>(*ctx_, udp_);
  reminder_.setBody([this] { reminderTick_->tick(); });
}

void GatewayService::startCollection() {
  if (!handler_) throw std::runtime_error("the gateway has not started up");
  if (download_.state() != QAbstractSocket::UnconnectedState) download_.close();
  // This can throw on a port that will not open; the reminder, the console line and the signal
  // come after it so that they do not announce a collection that is not running.
  udp_.start(settings_.gatewayPort, listenAddress_);
  reminder_.start();
  console_.line(QStringLiteral("数据采集已开启"));
  emit collectionChanged(true);
}

void GatewayService::stopCollection() {
  switchCollectionOff();
  console_.line(QStringLiteral("数据采集关闭"));
}

void GatewayService::switchCollectionOff() {
  udp_.stop();
  reminder_.stop();
  emit collectionChanged(false);
}

void GatewayService::openDownloadEndpoint() {
  // Left bound by an earlier network setup or download, it is used as it is.
  download_.open(settings_.gatewayPort, listenAddress_);
}

bool GatewayService::downloadMenu() {
  if (!ctx_) throw std::runtime_error("the gateway has not started up");
  if (!op_.confirm(QStringLiteral("系统提示"), QStringLiteral("项目下载将关闭数据采集，建议在非营业状态使用")))
    return false;
  switchCollectionOff();
  console_.line(QStringLiteral("数据采集关闭，可以开始项目下载"));
  const std::optional<Menu> menu = readMenu(*db_, console_);
  if (!menu) return true;
  openDownloadEndpoint();
  sendMenu(*menu, terminalAddresses(*db_), download_, console_, db_->clock());
  return true;
}

void GatewayService::setUpTerminalNetwork(const NetworkSetup& setup) {
  switchCollectionOff();
  openDownloadEndpoint();
  download_.sendToTerminal(setup.currentAddress, store::gbk::encode(networkSetupCommand(setup)));
  op_.inform(QStringLiteral("信息"), QStringLiteral("IP地址设置成功"));
}

void GatewayService::startScheduler() {
  scheduler_.start();
  console_.line(QStringLiteral("开启技师自动下班以及自动圈牌"));
  if (settings_.assignWhenShort) console_.line(QStringLiteral("开启缺技师时系统自动安排技师"));
}

}  // namespace gateway
