#pragma once
#include <QObject>

#include "common/background_call.h"
#include "common/log.h"
#include "common/operator.h"
#include "common/tick_timer.h"

#include "sms/service/balance_watch.h"
#include "sms/service/dispatch.h"
#include "sms/service/send_journal.h"
#include "sms/service/settings.h"
#include "sms/service/status_refresh.h"

namespace store {
class Clock;
class Db;
class IniFile;
}  // namespace store

namespace sms {

class SmsGateway;

// Why the send service cannot start with these settings (the first key missing, as the operator is
// told), or an empty text when it can.
QString sendRefusal(const SmsSettings& settings, const QString& productId);

// The send service of Textpost: the three timers, the start check, start and stop, and the
// start-up steps after the connection is open. Everything runs on the main thread except the
// timers' gateway calls (the send request and the balance query), which wait for the gateway on
// threads of their own so the window stays live: the pick, the journal, connect.ini and the row
// writes stay here, and each of the two timers stays off until its answer is written. Each timer
// is off while its own tick runs.
class TextpostService : public QObject {
  Q_OBJECT
 public:
  static constexpr int kDispatchMs = 1000;
  static constexpr int kStatusMs = 10000;
  static constexpr int kBalanceMs = 600000;
  // How long a statement of Textpost's may wait for SQL Server's answer: the desk's searches,
  // exports and reports read months of sms_mess, which takes a parlour's server a few seconds at
  // most; a server that holds its answer frees the window within this (twice this if it ignores
  // the cancel too, when the connection is given up).
  static constexpr int kStatementWaitSeconds = 10;

  TextpostService(store::Db& db, const store::Clock& clock, store::IniFile& ini, SmsSettings settings,
                  SmsGateway& gateway, common::Operator& op, QObject* parent = nullptr);
  // Waits for a send still in flight and writes its answer.
  ~TextpostService() override;

  // Offers to delete the waiting messages, starts the service when fautosend is "1", and switches
  // the status refresh and balance timers on.
  void startUp();
  // The start check; true when the service runs afterwards.
  bool startService();
  void stopService();
  bool running() const { return running_; }

  // The message panel's date range and state field, read by every status refresh.
  void setFilter(const StatusFilter& filter) { filter_ = filter; }
  const StatusFilter& filter() const { return filter_; }
  void setBalanceIntervalMs(int ms) { balanceTimer_.setInterval(ms); }

  const QString& currentProductId() const { return currentProductId_; }
  const SmsSettings& settings() const { return settings_; }
  store::Db& db() { return db_; }
  SmsGateway& gateway() { return gateway_; }
  const SendJournal& journal() const { return journal_; }
  // A send request of the dispatch timer is waiting for the gateway.
  bool sendInFlight() const { return sendCall_.inFlight(); }
  // The balance timer's query is waiting for the gateway.
  bool balanceInFlight() const { return balanceCall_.inFlight(); }

  common::TickTimer& dispatchTimer() { return dispatchTimer_; }
  common::TickTimer& statusTimer() { return statusTimer_; }
  common::TickTimer& balanceTimer() { return balanceTimer_; }

 public slots:
  // One whole tick, the gateway call included, on this thread. The timer runs startDispatch.
  // While a send is in flight it does nothing (Idle).
  DispatchResult dispatchTick();
  // The timer's tick: what a tick does before the call, then the call on its own thread.
  void startDispatch();
  void refreshStatus();
  // One whole balance check, the gateway call included, on this thread. The timer runs startBalance.
  BalanceResult balanceTick();
  // The timer's check: the alarm keys read here, the query on its own thread, the alarm written here.
  void startBalance();

 signals:
  // Status panel 0: "服务已启动" / "服务已经停止".
  void serviceStateChanged(const QString& text);
  void liveListLoaded(const sms::MessageRows& rows);
  void countsChanged(const StatusCounts& counts);
  void dispatched(const DispatchResult& result);
  void balanceChecked(const BalanceResult& result);

 private:
  void sendAnswered();
  void balanceAnswered();
  void reportBalance(const BalanceResult& r);
  void report(const DispatchResult& r);

  store::Db& db_;
  const store::Clock& clock_;
  store::IniFile& ini_;
  SmsSettings settings_;
  SmsGateway& gateway_;
  common::Operator& op_;
  QString currentProductId_;
  SendJournal journal_;
  StatusFilter filter_;
  bool running_ = false;
  common::TickTimer dispatchTimer_{kDispatchMs, lcTextpost};
  common::TickTimer statusTimer_{kStatusMs, lcTextpost};
  common::TickTimer balanceTimer_{kBalanceMs, lcTextpost};
  // The next alarm time of this run, in case smsalarmday could not be saved.
  QString nextAlarm_;
  common::BackgroundCall sendCall_;
  PendingSend pending_;
  SendOutcome outcome_;  // written by the send's thread, read after it has finished
  common::BackgroundCall balanceCall_;
  BalanceCheck balanceCheck_;
  BalanceAnswer balanceAnswer_;  // written by the query's thread, read after it has finished
  bool balanceTimerWasOn_ = false;
};

}  // namespace sms
