#include "sms/service/service.h"

#include "common/operator.h"
#include "sms/service/gateway_client.h"
#include "store/clock.h"
#include "store/db.h"
#include "store/tables/sms_queue.h"
#include "store/vocabulary/sms.h"

namespace sms {

namespace {
const QString kCaption = QStringLiteral("系统提示");
}

TextpostService::TextpostService(store::Db& db, const store::Clock& clock, store::IniFile& ini, SmsSettings settings,
                                 SmsGateway& gateway, common::Operator& op, QObject* parent)
    : QObject(parent),
      db_(db),
      clock_(clock),
      ini_(ini),
      settings_(std::move(settings)),
      gateway_(gateway),
      op_(op),
      currentProductId_(settings_.productId),
      journal_(settings_.journalPath) {
  if (!journal_.problem().isEmpty()) qCWarning(lcTextpost) << "send journal:" << journal_.problem();
  db_.setStatementWait(kStatementWaitSeconds);
  const QDate today = clock_.now().date();
  filter_ = {today, today, store::sms_state::kAll};
  dispatchTimer_.setBody([this] { startDispatch(); });
  statusTimer_.setBody([this] { refreshStatus(); });
  balanceTimer_.setBody([this] { startBalance(); });
  for (common::TickTimer* t : {&dispatchTimer_, &statusTimer_, &balanceTimer_}) {
    t->setAfterTick([this] { db_.endLeftoverTransaction(); });
    t->setBusyCheck([this] { return db_.unitOpen(); });
  }
  // An answer is written once the unit of work a nested event loop interrupted is over.
  for (common::BackgroundCall* c : {&sendCall_, &balanceCall_}) c->setBusyCheck([this] { return db_.unitOpen(); });
}

TextpostService::~TextpostService() {
  // Both answers are finished here directly, not through balanceAnswered and sendAnswered, which
  // would start timers again on an object that is going away.
  if (balanceCall_.endNow()) reportBalance(finishBalance(db_, ini_, balanceCheck_, balanceAnswer_, &nextAlarm_));
  if (!sendCall_.endNow()) return;
  const DispatchResult r = finishDispatch(db_, journal_, pending_, outcome_);
  if (r.kind == DispatchResult::Error) qCWarning(lcTextpost) << "dispatch tick:" << r.detail;
}

void TextpostService::startUp() {
  statusTimer_.start();
  balanceTimer_.start();
  store::SmsQueue queue(db_);
  // The question comes before startService, so messages the operator chooses to delete are gone
  // before automatic sending begins.
  if (queue.anyWaiting() && op_.confirm(kCaption, QStringLiteral("系统存在未发送的短信，是否删除所有未发送短信？")))
    queue.deleteAllWaiting();
  if (settings_.autoSend) startService();
}

QString sendRefusal(const SmsSettings& settings, const QString& productId) {
  const struct {
    const QString& value;
    const char* refusal;
  } checks[] = {
      {settings.user, "短信网关用户名未设置，不能开启服务"},
      {productId, "短信网关产品ID未设置，不能开启服务"},
      {settings.password, "短信网关用户密码未设置，不能开启服务"},
      {settings.signature, "短信签名未设置，不能开启服务"},
  };
  for (const auto& c : checks)
    if (c.value.isEmpty()) return QString::fromUtf8(c.refusal);
  return {};
}

bool TextpostService::startService() {
  if (const QString refusal = sendRefusal(settings_, currentProductId_); !refusal.isEmpty()) {
    op_.inform(kCaption, refusal);
    return running_;
  }
  if (running_) return true;
  running_ = true;
  emit serviceStateChanged(QStringLiteral("服务已启动"));
  if (!sendCall_.inFlight()) dispatchTimer_.start();  // else it is re-armed once the answer is written
  return true;
}

// A request already in flight is not cancelled: sendAnswered still writes its outcome, then finds
// running_ false and leaves the timer off.
void TextpostService::stopService() {
  running_ = false;
  dispatchTimer_.stop();
  emit serviceStateChanged(QStringLiteral("服务已经停止"));
}

DispatchResult TextpostService::dispatchTick() {
  if (sendCall_.inFlight()) return {};
  const DispatchResult r = sms::dispatchTick(db_, gateway_, settings_, currentProductId_, journal_);
  report(r);
  return r;
}

void TextpostService::startDispatch() {
  if (sendCall_.inFlight()) return;
  DispatchResult r;
  // False means there is nothing to hand to the gateway; r then says why, and the timer stays on
  // for the next tick.
  if (!prepareDispatch(db_, settings_, currentProductId_, journal_, pending_, r)) {
    report(r);
    return;
  }
  // Off until the answer is written, so no other send starts meanwhile.
  dispatchTimer_.stop();
  // The thread works on copies of the account and of pending_, and outcome_ is the one member it
  // writes. The main thread must leave outcome_ alone until sendAnswered runs.
  sendCall_.start([this, gw = &gateway_, user = settings_.user, password = settings_.password,
                   send = pending_] { outcome_ = callGateway(*gw, user, password, send); },
                  [this] { sendAnswered(); });
}

void TextpostService::sendAnswered() {
  const DispatchResult r = finishDispatch(db_, journal_, pending_, outcome_);
  try {
    // The timer's own after-tick clean-up ran before this answer was written, so it is repeated
    // here. An exception is only logged, since otherwise the report and the timer restart below
    // would be skipped and sending would stall with running_ still true.
    db_.endLeftoverTransaction();
  } catch (const std::exception& e) {
    qCWarning(lcTextpost) << "after a send:" << e.what();
  }
  report(r);
  if (running_) dispatchTimer_.start();
}

void TextpostService::report(const DispatchResult& r) {
  if (r.kind == DispatchResult::Error || r.kind == DispatchResult::LeaseLost)
    qCWarning(lcTextpost) << "dispatch tick:" << r.detail;
  emit dispatched(r);
}

void TextpostService::refreshStatus() {
  try {
    emit liveListLoaded(liveRows(db_, filter_));
    emit countsChanged(countStates(db_, filter_.from, filter_.to));
  } catch (const std::exception& e) {
    // A failed refresh is skipped; the next one comes in ten seconds.
    qCWarning(lcTextpost) << "status refresh skipped:" << e.what();
  }
}

BalanceResult TextpostService::balanceTick() {
  if (balanceCall_.inFlight()) return {};
  const BalanceResult r =
      sms::balanceTick(db_, clock_, ini_, gateway_, settings_.user, settings_.password, &nextAlarm_);
  reportBalance(r);
  return r;
}

void TextpostService::startBalance() {
  if (balanceCall_.inFlight()) return;
  BalanceResult notDue;
  const std::optional<BalanceCheck> check = balanceDue(clock_, ini_, &nextAlarm_, &notDue);
  if (!check) {
    reportBalance(notDue);
    return;
  }
  balanceCheck_ = *check;
  // Off until the answer is written.
  balanceTimerWasOn_ = balanceTimer_.isActive();
  // The timer's state was saved just before this stop; read afterwards it would say off, and
  // balanceAnswered would never start the timer again.
  balanceTimer_.stop();
  balanceCall_.start([this, gw = &gateway_, user = settings_.user,
                      password = settings_.password] { balanceAnswer_ = askBalance(*gw, user, password); },
                     [this] { balanceAnswered(); });
}

void TextpostService::balanceAnswered() {
  const BalanceResult r = finishBalance(db_, ini_, balanceCheck_, balanceAnswer_, &nextAlarm_);
  try {
    db_.endLeftoverTransaction();
  } catch (const std::exception& e) {
    qCWarning(lcTextpost) << "after a balance query:" << e.what();
  }
  reportBalance(r);
  if (balanceTimerWasOn_) balanceTimer_.start();
}

void TextpostService::reportBalance(const BalanceResult& r) {
  if (r.kind == BalanceResult::Error) qCWarning(lcTextpost) << "balance watch:" << r.detail;
  emit balanceChecked(r);
}

}  // namespace sms
