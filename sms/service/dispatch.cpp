#include "sms/service/dispatch.h"

#include "sms/service/gateway_client.h"
#include "sms/service/send_journal.h"
#include "sms/service/settings.h"
#include "store/db.h"
#include "store/gbk.h"
#include "store/tables/sms_queue.h"
#include "store/vocabulary/sms.h"

namespace sms {

QString trimPhone(const QString& phone) {
  qsizetype b = 0, e = phone.size();
  while (b < e && phone.at(b).unicode() <= 0x20) ++b;
  while (e > b && phone.at(e - 1).unicode() <= 0x20) --e;
  return phone.mid(b, e - b);
}

namespace {

using Answer = SendJournal::Answer;

// Writes one journal entry into its row: the answer that came back, or an unknown outcome.
// A refusal counts an attempt (the fourth fails the row) and keeps the reply; an error status
// counts one; an unknown outcome fails the row at once.
void settleEntry(store::Db& db, const SendJournal::Entry& e) {
  store::SmsQueue queue(db);
  switch (e.answer) {
    case Answer::Accepted: queue.markSent(e.fid, e.text); break;
    case Answer::Refused: queue.countAttempt(e.fid, false, e.text.isNull() ? store::kEmptyText : e.text); break;
    case Answer::Error: queue.countAttempt(e.fid, false); break;
    case Answer::None: queue.countAttempt(e.fid, true); break;
  }
}

// Writes every journal entry into its row; throws at the first that cannot be written.
void settle(store::Db& db, SendJournal& journal) {
  const auto entries = journal.entries();
  for (const SendJournal::Entry& e : entries) {
    settleEntry(db, e);
    journal.forget(e.fid);
  }
}

// The answer goes into the journal first, so a row update that fails (a lock another program
// holds) leaves it for the next tick instead of an unknown outcome.
void record(store::Db& db, SendJournal& journal, qlonglong fid, Answer answer, const QString& text, DispatchResult& r) {
  try {
    journal.answered(fid, answer, text);
  } catch (const std::exception& e) {
    // Still kept in memory; the row update below usually makes the entry moot.
    r.detail += QStringLiteral(" (journal: ") + QString::fromUtf8(e.what()) + QLatin1Char(')');
  }
  settleEntry(db, {fid, answer, text});
  journal.forget(fid);
}

}  // namespace

bool prepareDispatch(store::Db& db, const SmsSettings& settings, QString& currentProductId, SendJournal& journal,
                     PendingSend& send, DispatchResult& r) {
  r = {};
  try {
    settle(db, journal);
    store::SmsQueue queue(db);
    const std::optional<store::SmsMessage> row =
        queue.nextToSend(settings.onlyMarketing ? store::sms_product::kNotification : QString());
    if (!row) return false;
    r.fid = row->fid;
    const qlonglong fid = r.fid.toLongLong();
    const QString phone = trimPhone(row->phone);
    if (store::gbk::byteLength(phone) != 11) {
      queue.markBadNumber(fid);
      r.kind = DispatchResult::BadPhone;
      return false;
    }
    const QString text = row->text;
    bool ok = false;
    const int n = row->count.toInt(&ok);
    if (!ok) throw store::DbError(QStringLiteral("fcount is not a whole number: ") + row->count);
    const QString product = row->product;
    currentProductId = product;

    journal.sending(fid);
    send = {fid, n, product, phone, text + settings.signature};
    return true;
  } catch (const std::exception& e) {
    r.kind = DispatchResult::Error;
    r.detail = QString::fromUtf8(e.what());
  }
  return false;
}

SendOutcome callGateway(SmsGateway& gateway, const QString& user, const QString& password, const PendingSend& send) {
  try {
    return {SendOutcome::Answered, 0, gateway.send(user, password, send.product, send.phone, send.content)};
  } catch (const GatewayFailure& e) {
    return {SendOutcome::Failure, e.kind(), e.text()};
  } catch (const std::exception& e) {
    return {SendOutcome::Broken, 0, QString::fromUtf8(e.what())};
  }
}

DispatchResult finishDispatch(store::Db& db, SendJournal& journal, const PendingSend& send,
                              const SendOutcome& outcome) {
  DispatchResult r;
  r.fid = QString::number(send.fid);
  r.detail = outcome.text;
  const qlonglong fid = send.fid;
  try {
    if (outcome.kind == SendOutcome::Broken) {
      // The journal keeps the submission; the next tick counts it as one with an unknown outcome.
      r.kind = DispatchResult::Error;
      return r;
    }
    if (outcome.kind == SendOutcome::Failure) {
      switch (GatewayFailure::Kind(outcome.failure)) {
        case GatewayFailure::NotReached:
          journal.forget(fid);
          r.kind = DispatchResult::GatewayDown;
          return r;
        case GatewayFailure::BadStatus:
          r.kind = DispatchResult::GatewayError;
          record(db, journal, fid, Answer::Error, outcome.text, r);
          return r;
        case GatewayFailure::Unanswered:
          r.kind = DispatchResult::Unanswered;
          settleEntry(db, {fid, Answer::None, {}});
          journal.forget(fid);
          return r;
      }
    }
    if (smsgw::accepted(outcome.text)) {
      r.kind = DispatchResult::Sent;
      record(db, journal, fid, Answer::Accepted, outcome.text, r);
    } else {
      r.kind = send.count >= 3 ? DispatchResult::Failed : DispatchResult::Retry;
      record(db, journal, fid, Answer::Refused, outcome.text, r);
    }
  } catch (const std::exception& e) {
    r.kind = DispatchResult::Error;
    r.detail = QString::fromUtf8(e.what());
  }
  return r;
}

DispatchResult dispatchTick(store::Db& db, SmsGateway& gateway, const SmsSettings& settings, QString& currentProductId,
                            SendJournal& journal) {
  DispatchResult r;
  PendingSend send;
  if (!prepareDispatch(db, settings, currentProductId, journal, send, r)) return r;
  return finishDispatch(db, journal, send, callGateway(gateway, settings.user, settings.password, send));
}

}  // namespace sms
