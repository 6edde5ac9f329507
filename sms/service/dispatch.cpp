#include "sms/service/dispatch.h"

#include "sms/service/gateway_client.h"
#include "sms/service/send_journal.h"
#include "sms/service/settings.h"
#include "store/clock.h"
#include "store/db.h"
#include "store/gbk.h"
#include "store/vocabulary/sms.h"

namespace {

// State words go in as parameters too: on SQL Server that keeps them Unicode without N'' literals.

QString pickStatement(const Db& db, bool onlyMarketing) {
  const Dialect& d = db.dialect();
  return d.selectFirst(1, QStringLiteral("fid, fphone, fmess, fcount, fadg from sms_mess where fstate = ? and fcount <= 3") +
                             (onlyMarketing ? QStringLiteral(" and fadg is not null and fadg <> ?") : QString()) +
                             QStringLiteral(" order by fdatetime"));
}

}  // namespace

QString trimPhone(const QString& phone) {
  qsizetype b = 0, e = phone.size();
  while (b < e && phone.at(b).unicode() <= 0x20) ++b;
  while (e > b && phone.at(e - 1).unicode() <= 0x20) --e;
  return phone.mid(b, e - b);
}

namespace {

using Answer = SendJournal::Answer;

// An attempt: one more counted (up to 3) and the message behind the others; the fourth one, or
// any whose outcome is unknown, fails it. Only a row still waiting is touched; ftype takes the
// gateway's reply when there is one, else keeps what it held.
void countAttempt(Db& db, const QDateTime& now, qlonglong fid, bool outcomeUnknown, const QString& reply = {}) {
  const QString failWhen = outcomeUnknown ? QStringLiteral("1 = 1") : QStringLiteral("fcount >= 3");
  QVariantList params{now};
  QString sql = QStringLiteral("update sms_mess set fdatetime = ?, ");
  if (!reply.isNull()) {
    sql += QStringLiteral("ftype = ?, ");
    params << reply;
  }
  sql += QStringLiteral("fstate = case when ") + failWhen +
         QStringLiteral(" then ? else fstate end, fcount = case when fcount >= 3 then fcount else fcount + 1 end "
                        "where fid = ? and fstate = ?");
  params << sms_state::kFailed << fid << sms_state::kWaiting;
  db.exec(sql, params);
}

// Writes one journal entry into its row: the answer that came back, or an unknown outcome.
void settleEntry(Db& db, const Clock& clock, const SendJournal::Entry& e) {
  const QDateTime now = clock.now();
  switch (e.answer) {
    case Answer::Accepted:
      db.exec(QStringLiteral("update sms_mess set fdatetime = ?, fstate = ?, ftype = ? where fid = ?"),
              {now, sms_state::kSent, e.text, e.fid});
      break;
    case Answer::Refused:
      countAttempt(db, now, e.fid, false, e.text.isNull() ? kEmptyText : e.text);
      break;
    case Answer::Error:
      countAttempt(db, now, e.fid, false);
      break;
    case Answer::None:
      countAttempt(db, now, e.fid, true);
      break;
  }
}

// Writes every journal entry into its row; throws at the first that cannot be written.
void settle(Db& db, const Clock& clock, SendJournal& journal) {
  const auto entries = journal.entries();
  for (const SendJournal::Entry& e : entries) {
    settleEntry(db, clock, e);
    journal.forget(e.fid);
  }
}

// The answer goes into the journal first, so a row update that fails (a lock another program
// holds) leaves it for the next tick instead of an unknown outcome.
void record(Db& db, const Clock& clock, SendJournal& journal, qlonglong fid, Answer answer, const QString& text,
            DispatchResult& r) {
  try {
    journal.answered(fid, answer, text);
  } catch (const std::exception& e) {
    // Still kept in memory; the row update below usually makes the entry moot.
    r.detail += QStringLiteral(" (journal: ") + QString::fromUtf8(e.what()) + QLatin1Char(')');
  }
  settleEntry(db, clock, {fid, answer, text});
  journal.forget(fid);
}

}  // namespace

bool prepareDispatch(Db& db, const Clock& clock, const SmsSettings& settings, QString& currentProductId,
                     SendJournal& journal, PendingSend& send, DispatchResult& r) {
  r = {};
  try {
    settle(db, clock, journal);
    QVariantList pickParams{sms_state::kWaiting};
    if (settings.onlyMarketing) pickParams << sms_product::kNotification;
    const QList<Row> picked = db.rows(pickStatement(db, settings.onlyMarketing), pickParams);
    if (picked.isEmpty()) return false;
    const Row& row = picked.first();
    r.fid = row.value(0);
    const qlonglong fid = r.fid.toLongLong();
    const QString phone = trimPhone(row.value(1));
    if (gbk::byteLength(phone) != 11) {
      db.exec(QStringLiteral("update sms_mess set fdatetime = ?, fstate = ?, ftype = ?, fcount = 4 where fid = ?"),
              {clock.now(), sms_state::kFailed, sms_type::kBadNumber, fid});
      r.kind = DispatchResult::BadPhone;
      return false;
    }
    const QString text = row.value(2);
    bool ok = false;
    const int n = row.value(3).toInt(&ok);
    if (!ok) throw DbError(QStringLiteral("fcount is not a whole number: ") + row.value(3));
    const QString product = row.value(4);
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

DispatchResult finishDispatch(Db& db, const Clock& clock, SendJournal& journal, const PendingSend& send,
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
          record(db, clock, journal, fid, Answer::Error, outcome.text, r);
          return r;
        case GatewayFailure::Unanswered:
          r.kind = DispatchResult::Unanswered;
          settleEntry(db, clock, {fid, Answer::None, {}});
          journal.forget(fid);
          return r;
      }
    }
    if (smsgw::accepted(outcome.text)) {
      r.kind = DispatchResult::Sent;
      record(db, clock, journal, fid, Answer::Accepted, outcome.text, r);
    } else {
      r.kind = send.count >= 3 ? DispatchResult::Failed : DispatchResult::Retry;
      record(db, clock, journal, fid, Answer::Refused, outcome.text, r);
    }
  } catch (const std::exception& e) {
    r.kind = DispatchResult::Error;
    r.detail = QString::fromUtf8(e.what());
  }
  return r;
}

DispatchResult dispatchTick(Db& db, const Clock& clock, SmsGateway& gateway, const SmsSettings& settings,
                            QString& currentProductId, SendJournal& journal) {
  DispatchResult r;
  PendingSend send;
  if (!prepareDispatch(db, clock, settings, currentProductId, journal, send, r)) return r;
  return finishDispatch(db, clock, journal, send, callGateway(gateway, settings.user, settings.password, send));
}
