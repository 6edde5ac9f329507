#include "sms/app/headless.h"
#include "common/print_line.h"
#include "store/vocabulary/sms.h"

namespace textpost {

HeadlessRunner::HeadlessRunner(Db& db, const Clock& clock, IniFile& ini, SmsSettings settings, SmsGateway& gateway,
                               common::Operator& op, std::FILE* out, QObject* parent)
    : QObject(parent), out_(out), service_(db, clock, ini, std::move(settings), gateway, op) {
  connect(&service_, &TextpostService::serviceStateChanged, this,
          [this](const QString& t) { line(QStringLiteral("发送服务: ") + t); });
  connect(&service_, &TextpostService::dispatched, this, &HeadlessRunner::onDispatched);
  connect(&service_, &TextpostService::balanceChecked, this, &HeadlessRunner::onBalance);
  connect(&service_, &TextpostService::countsChanged, this, &HeadlessRunner::onCounts);
}

void HeadlessRunner::startUp() {
  service_.startUp();
  line(QStringLiteral("Textpost headless: running"));
}

void HeadlessRunner::line(const QString& text) { common::printLine(out_, text); }

void HeadlessRunner::onDispatched(const DispatchResult& r) {
  // An unreachable gateway is reported once, not at every tick.
  if (r.kind == DispatchResult::GatewayDown) {
    if (!gatewayDown_) line(QStringLiteral("SMS gateway unreachable: ") + common::clipped(r.detail));
    gatewayDown_ = true;
    return;
  }
  if (r.kind == DispatchResult::Idle) return;
  if (gatewayDown_ && r.kind != DispatchResult::Error) {
    gatewayDown_ = false;
    line(QStringLiteral("SMS gateway reachable again"));
  }
  const QString detail = common::clipped(r.detail);
  switch (r.kind) {
    case DispatchResult::Sent: line(QStringLiteral("message %1: %2 (%3)").arg(r.fid, sms_state::kSent, detail)); break;
    case DispatchResult::Retry: line(QStringLiteral("message %1: refused, will retry (%2)").arg(r.fid, detail)); break;
    case DispatchResult::Failed:
      line(QStringLiteral("message %1: %2 (%3)").arg(r.fid, sms_state::kFailed, detail));
      break;
    case DispatchResult::BadPhone:
      line(QStringLiteral("message %1: %2 (%3)").arg(r.fid, sms_state::kFailed, sms_type::kBadNumber));
      break;
    case DispatchResult::GatewayError:
      line(QStringLiteral("message %1: gateway error, counted as an attempt and moved behind (%2)").arg(r.fid, detail));
      break;
    case DispatchResult::Unanswered:
      line(QStringLiteral("message %1: %2, no answer in time; not sent again by itself (%3)")
               .arg(r.fid, sms_state::kFailed, detail));
      break;
    case DispatchResult::Error: line(QStringLiteral("dispatch tick skipped: ") + detail); break;
    default: break;
  }
}

void HeadlessRunner::onBalance(const BalanceResult& r) {
  const QString detail = common::clipped(r.detail);
  if (r.kind == BalanceResult::Alarm)
    line(QStringLiteral("balance %1: low-balance alarm queued").arg(detail));
  else if (r.kind == BalanceResult::Enough)
    line(QStringLiteral("balance %1").arg(detail));
  else if (r.kind == BalanceResult::Error)
    line(QStringLiteral("balance watch skipped: ") + detail);
}

void HeadlessRunner::onCounts(const StatusCounts& c) {
  if (countsShown_ && c == lastCounts_) return;
  countsShown_ = true;
  lastCounts_ = c;
  line(waitingText(c.waiting) + QLatin1Char(' ') + sentText(c.sent) + QLatin1Char(' ') + failedText(c.failed));
}

}  // namespace textpost
