#include "sms/service/dispatch.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSysInfo>
#include <atomic>

#include "common/log.h"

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

QString newLease() {
  // Unique across machines and runs: a restarted Textpost never passes for the one before it.
  static const QString sender = QSysInfo::machineHostName().left(60) + QLatin1Char('/') +
                                QString::number(QCoreApplication::applicationPid()) + QLatin1Char('/') +
                                QString::number(QRandomGenerator::system()->generate(), 16);
  static std::atomic<quint64> claims{0};
  return sender + QLatin1Char('#') + QString::number(++claims);
}

namespace {

using Answer = SendJournal::Answer;

// How often one tick tries to claim a row when other senders keep taking the one it picked.
constexpr int kClaimTries = 3;

// Writes one journal entry into its row under the entry's lease: the answer that came back, or an
// unknown outcome. A refusal counts an attempt (the fourth fails the row) and keeps the reply; an
// error status counts one; an unknown outcome fails the row at once; nothing sent frees the row.
// False when the row no longer holds that lease.
bool settleEntry(store::Db& db, const SendJournal::Entry& e) {
  store::SmsQueue queue(db);
  switch (e.answer) {
    case Answer::Accepted: return queue.markSent(e.fid, e.text, e.lease);
    case Answer::Refused:
      return queue.countAttempt(e.fid, false, e.text.isNull() ? store::kEmptyText : e.text, e.lease);
    case Answer::Error: return queue.countAttempt(e.fid, false, {}, e.lease);
    case Answer::None: return queue.countAttempt(e.fid, true, {}, e.lease);
    case Answer::Unsent: return queue.release(e.fid, e.lease);
  }
  return false;
}

QString leaseLostText(const SendJournal::Entry& e) {
  return QStringLiteral(
             "message %1: the row no longer holds lease %2 (it ran out and was settled); outcome not "
             "written: %3")
      .arg(e.fid)
      .arg(e.lease, e.text);
}

// Writes every journal entry into its row; throws at the first that cannot be written.
void settle(store::Db& db, SendJournal& journal) {
  const auto entries = journal.entries();
  for (const SendJournal::Entry& e : entries) {
    if (!settleEntry(db, e)) qCWarning(lcTextpost).noquote() << leaseLostText(e);
    journal.forget(e.fid);
  }
}

// The answer goes into the journal first, so a row update that fails (a lock another program
// holds) leaves it for the next tick instead of an unknown outcome.
void record(store::Db& db, SendJournal& journal, const PendingSend& send, Answer answer, const QString& text,
            DispatchResult& r) {
  try {
    journal.answered(send.fid, answer, text);
  } catch (const std::exception& e) {
    // Still kept in memory; the row update below usually makes the entry moot.
    r.detail += QStringLiteral(" (journal: ") + QString::fromUtf8(e.what()) + QLatin1Char(')');
  }
  const SendJournal::Entry entry{send.fid, answer, text, send.lease};
  if (!settleEntry(db, entry)) {
    r.kind = DispatchResult::LeaseLost;
    r.detail = leaseLostText(entry);
  }
  journal.forget(send.fid);
}

// The claimed row read, checked and journalled; whatever goes wrong before the submission frees
// the row again, since nothing went out.
bool prepareLeased(store::SmsQueue& queue, const SmsSettings& settings, QString& currentProductId, SendJournal& journal,
                   qlonglong fid, const QString& lease, PendingSend& send, DispatchResult& r) {
  try {
    // Read under the lease: the desk can no longer change it between this read and the send.
    const std::optional<store::SmsMessage> row = queue.leased(fid, lease);
    if (!row) throw store::DbError(QStringLiteral("message %1 left its lease before it was read").arg(fid));
    const QString phone = trimPhone(row->phone);
    if (store::gbk::byteLength(phone) != 11) {
      r.kind = queue.markBadNumber(fid, lease) ? DispatchResult::BadPhone : DispatchResult::LeaseLost;
      return false;
    }
    bool ok = false;
    const int n = row->count.toInt(&ok);
    if (!ok) throw store::DbError(QStringLiteral("fcount is not a whole number: ") + row->count);
    currentProductId = row->product;
    journal.sending(fid, lease);
    send = {fid, n, row->product, phone, row->text + settings.signature, lease};
    return true;
  } catch (const std::exception&) {
    try {
      queue.release(fid, lease);
    } catch (const std::exception& e) {
      // The lease runs out by itself; then the row is failed as one whose outcome is unknown.
      qCWarning(lcTextpost).noquote() << QStringLiteral("message %1: lease not freed:").arg(fid) << e.what();
    }
    throw;
  }
}

}  // namespace

bool prepareDispatch(store::Db& db, const SmsSettings& settings, QString& currentProductId, SendJournal& journal,
                     PendingSend& send, DispatchResult& r) {
  r = {};
  try {
    settle(db, journal);
    store::SmsQueue queue(db);
    for (int attempt = 0; attempt < kClaimTries; ++attempt) {
      const std::optional<store::SmsMessage> row =
          queue.nextToSend(settings.onlyMarketing ? store::sms_product::kNotification : QString());
      if (!row) return false;
      const qlonglong fid = row->fid.toLongLong();
      if (!row->leaseOwner.isEmpty()) {
        // Its sender is gone or cut off: the gateway may have taken it, so it is not sent again.
        if (!queue.settleExpiredLease(fid)) continue;
        r.kind = DispatchResult::Expired;
        r.fid = row->fid;
        r.detail = row->leaseOwner;
        return false;
      }
      const QString lease = newLease();
      if (!queue.claim(fid, lease)) continue;  // another sender took it first
      r.fid = row->fid;
      return prepareLeased(queue, settings, currentProductId, journal, fid, lease, send, r);
    }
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
          r.kind = DispatchResult::GatewayDown;
          record(db, journal, send, Answer::Unsent, {}, r);
          return r;
        case GatewayFailure::BadStatus:
          r.kind = DispatchResult::GatewayError;
          record(db, journal, send, Answer::Error, outcome.text, r);
          return r;
        case GatewayFailure::Unanswered: {
          r.kind = DispatchResult::Unanswered;
          const SendJournal::Entry entry{fid, Answer::None, {}, send.lease};
          if (!settleEntry(db, entry)) {
            r.kind = DispatchResult::LeaseLost;
            r.detail = leaseLostText(entry);
          }
          journal.forget(fid);
          return r;
        }
      }
    }
    if (smsgw::accepted(outcome.text)) {
      r.kind = DispatchResult::Sent;
      record(db, journal, send, Answer::Accepted, outcome.text, r);
    } else {
      r.kind = send.count >= 3 ? DispatchResult::Failed : DispatchResult::Retry;
      record(db, journal, send, Answer::Refused, outcome.text, r);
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
