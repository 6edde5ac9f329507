#pragma once
#include <QObject>
#include <QTimer>
#include <QUdpSocket>
#include <functional>
#include <memory>

#include "common/log.h"
#include "common/operator.h"
#include "common/tick_timer.h"
#include "gateway/core/console.h"
#include "gateway/core/context.h"
#include "gateway/core/datagram_handler.h"
#include "gateway/core/dispatcher.h"
#include "gateway/core/download_endpoint.h"
#include "gateway/core/settings.h"
#include "gateway/core/startup.h"
#include "gateway/core/udp_server.h"
#include "gateway/devices/network_setup.h"
#include "gateway/devices/reminder_tick.h"
#include "gateway/rotation/scheduler.h"
#include "gateway/rotation/shift_check.h"

namespace store {
class IniFile;
}  // namespace store

namespace gateway {

// Roomlink without its windows: the start-up, the one database connection, the settings, the
// UDP server with its datagram handler, collection on and off, and the timers.
class GatewayService : public QObject {
  Q_OBJECT
 public:
  static constexpr int kSchedulerMs = 5000;
  static constexpr int kShiftCheckMs = 10000;
  static constexpr int kReminderMs = 20000;

  GatewayService(const store::Clock& clock, Console& console, common::Operator& op, const CommandTable& table,
                 QObject* parent = nullptr);
  ~GatewayService() override;

  // The start-up, in order: connection, update check, settings, head-office string, collection
  // when autocj is "1", scheduler. Throws PortError when collection cannot open its port (the
  // caller says so and ends), else DbError or std::exception with the reason; the caller then says
  // "连接数据库失败，请检查连接配置！" and ends. Returns false when the updater was
  // started and the program must end without serving. programFile is the running program's file:
  // the update check reads its times and looks for the updater beside it.
  bool startUp(const store::IniFile& ini, const QString& programFile);
  // For a one-shot operator action: the connection and the settings, nothing started.
  void openOnly(const store::IniFile& ini);

  // Collection: the UDP server on the gateway port and the reminder tick. Starting while on leaves it on.
  // Throws PortError when the port cannot be opened.
  void startCollection();
  void stopCollection();
  bool collecting() const { return udp_.isListening(); }

  // The scheduler start of its button: the timer on and its console lines.
  void startScheduler();

  // Menu download ("项目下载"): the question, collection off, the limits, the menu datagrams from
  // the download endpoint. Returns false when the operator cancelled. Throws (DbError or
  // std::exception) when a statement or a send fails; collection stays off.
  bool downloadMenu();
  // Network setup ("设置交换机IP"): collection off, the command to the terminal at its current
  // address from the download endpoint, "IP地址设置成功". Throws when it cannot be sent.
  void setUpTerminalNetwork(const NetworkSetup& setup);

  // Listen on this address instead of all addresses (tests keep to loopback).
  void setListenAddress(const QHostAddress& a) { listenAddress_ = a; }
  // How the updater is started; by default a detached process.
  void setLauncher(std::function<bool(const QString&)> launch) { launch_ = std::move(launch); }

  store::Db& db() { return *db_; }
  bool connected() const { return bool(db_); }
  const GatewaySettings& settings() const { return settings_; }
  Context& context() { return *ctx_; }
  Console& console() { return console_; }
  const store::Clock& clock() const { return clock_; }
  UdpServer& udp() { return udp_; }
  // The endpoint of the network setup and the menu download; starting collection closes it.
  DownloadEndpoint& downloadEndpoint() { return download_; }
  ReminderTick& reminderTick() { return *reminderTick_; }

  // The scheduler's and the shift check's work, made at start-up.
  Scheduler& scheduler() { return *schedulerPass_; }
  ShiftCheck& shiftCheck() { return *shiftCheckPass_; }

  common::TickTimer& schedulerTimer() { return scheduler_; }
  common::TickTimer& shiftCheckTimer() { return shiftCheck_; }
  common::TickTimer& reminderTimer() { return reminder_; }

 signals:
  void collectionChanged(bool on);

 private:
  void openDatabase(const store::IniFile& ini);
  void loadState(const store::IniFile& ini);
  // The UDP server closed and the reminder tick stopped, without a console line of its own.
  void switchCollectionOff();
  void openDownloadEndpoint();

  const store::Clock& clock_;
  Console& console_;
  common::Operator& op_;
  const CommandTable& table_;
  std::unique_ptr<store::Db> db_;
  GatewaySettings settings_;
  std::unique_ptr<Context> ctx_;
  UdpServer udp_;
  std::unique_ptr<DatagramHandler> handler_;
  DownloadEndpoint download_;
  std::unique_ptr<ReminderTick> reminderTick_;
  QHostAddress listenAddress_ = QHostAddress::Any;
  std::function<bool(const QString&)> launch_;
  std::unique_ptr<store::IniFile> ini_;
  std::unique_ptr<Scheduler> schedulerPass_;
  std::unique_ptr<ShiftCheck> shiftCheckPass_;
  common::TickTimer scheduler_{kSchedulerMs, lcRoomlink};
  common::TickTimer shiftCheck_{kShiftCheckMs, lcRoomlink};
  common::TickTimer reminder_{kReminderMs, lcRoomlink};
};

}  // namespace gateway
