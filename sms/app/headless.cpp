/*
 * Turns what the send service reports into lines on one output stream, so a Textpost without
 * windows can be followed from its log. The constructor connects the service's signals before
 * startUp() starts it, so whatever it emits while starting is heard as well. Two pieces of state
 * keep the output short: gatewayDown_ stays set from the first unreachable report until an outcome
 * other than idle or an error, and lastCounts_ keeps the counts last printed.
 */
#include "sms/app/headless.h"
#include "common/print_line.h"
#include "store/vocabulary/sms.h"

namespace textpost {

// The stream is only borrowed: it is never closed here and has to stay open as long as the runner
// lives.
HeadlessRunner::HeadlessRunner(store::Db& db, const store::Clock& clock, store::IniFile& ini, sms::SmsSettings settings,
                               sms::SmsGateway& gateway, common::Operator& op, std::FILE* out, QObject* parent)
    : QObject(parent), out_(out), service_(db, clock, ini, std::move(settings), gateway, op) {
  connect(&service_, &sms::TextpostService::serviceStateChanged, this,
          [this](const QString& t) { line(QStringLiteral("发送服务: ") + t); });
  connect(&service_, &sms::TextpostService::dispatched, this, &HeadlessRunner::onDispatched);
  connect(&service_, &sms::TextpostService::balanceChecked, this, &HeadlessRunner::onBalance);
  connect(&service_, &sms::TextpostService::countsChanged, this, &HeadlessRunner::onCounts);
}

// Lines the service causes while starting come before this one. It tells that the program is up;
// whether messages go out is asked through service().running().
void HeadlessRunner::startUp() {
  service_.startUp();
  line(QStringLiteral("Textpost headless: running"));
}

void HeadlessRunner::line(const QString& text) { common::printLine(out_, text); }

void HeadlessRunner::onDispatched(const sms::DispatchResult& r) {
  // An unreachable gateway is reported once, not at every tick.
  if (r.kind == sms::DispatchResult::GatewayDown) {
    if (!gatewayDown_) line(QStringLiteral("SMS gateway unreachable: ") + common::clipped(r.detail));
    gatewayDown_ = true;
    return;
  }
  // An idle tick leaves gatewayDown_ as it is, so down, idle, down still prints a single
  // unreachable line.
  if (r.kind == sms::DispatchResult::Idle) return;
  // A skipped tick does not end the outage. Down, Error, Sent prints the unreachable line, the
  // skipped tick, then "reachable again" and the message.
  if (gatewayDown_ && r.kind != sms::DispatchResult::Error) {
    gatewayDown_ = false;
    line(QStringLiteral("SMS gateway reachable again"));
  }
  const QString detail = common::clipped(r.detail);
  switch (r.kind) {
    case sms::DispatchResult::Sent:
      line(QStringLiteral("message %1: %2 (%3)").arg(r.fid, store::sms_state::kSent, detail));
      break;
    case sms::DispatchResult::Retry:
      line(QStringLiteral("message %1: refused, will retry (%2)").arg(r.fid, detail));
      break;
    case sms::DispatchResult::Failed:
      line(QStringLiteral("message %1: %2 (%3)").arg(r.fid, store::sms_state::kFailed, detail));
      break;
    case sms::DispatchResult::BadPhone:
      line(QStringLiteral("message %1: %2 (%3)").arg(r.fid, store::sms_state::kFailed, store::sms_type::kBadNumber));
      break;
    case sms::DispatchResult::GatewayError:
      line(QStringLiteral("message %1: gateway error, counted as an attempt and moved behind (%2)").arg(r.fid, detail));
      break;
    case sms::DispatchResult::Unanswered:
      line(QStringLiteral("message %1: %2, no answer in time; not sent again by itself (%3)")
               .arg(r.fid, store::sms_state::kFailed, detail));
      break;
    case sms::DispatchResult::Expired:
      // For this kind detail holds the sender whose lease ran out, not an error text.
      line(QStringLiteral("message %1: %2, the lease of sender %3 ran out; not sent again by itself")
               .arg(r.fid, store::sms_state::kFailed, detail));
      break;
    case sms::DispatchResult::LeaseLost: line(detail); break;
    case sms::DispatchResult::Error: line(QStringLiteral("dispatch tick skipped: ") + detail); break;
    // GatewayDown and Idle have returned above. A kind added later without a case prints nothing.
    default: break;
  }
}

void HeadlessRunner::onBalance(const sms::BalanceResult& r) {
  const QString detail = common::clipped(r.detail);
  if (r.kind == sms::BalanceResult::Alarm)
    line(QStringLiteral("balance %1: low-balance alarm queued").arg(detail));
  else if (r.kind == sms::BalanceResult::Enough)
    line(QStringLiteral("balance %1").arg(detail));
  else if (r.kind == sms::BalanceResult::Error)
    line(QStringLiteral("balance watch skipped: ") + detail);
}

void HeadlessRunner::onCounts(const sms::StatusCounts& c) {
  // countsShown_ lets the first counts through even when they equal the untouched lastCounts_, so
  // a start with nothing waiting still prints its line.
  if (countsShown_ && c == lastCounts_) return;
  countsShown_ = true;
  lastCounts_ = c;
  line(sms::waitingText(c.waiting) + QLatin1Char(' ') + sms::sentText(c.sent) + QLatin1Char(' ') +
       sms::failedText(c.failed));
}

}  // namespace textpost
