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

// An attempt without a reply text: one more counted (up to 3, as refusals count) and the message
// behind the others; the fourth one, or any whose outcome is unknown, fails it. Only a row still
// waiting is touched; ftype keeps what it held.
void countAttempt(Db& db, const QDateTime& now, qlonglong fid, bool outcomeUnknown) {
  const QString failWhen = outcomeUnknown ? QStringLiteral("1 = 1") : QStringLiteral("fcount >= 3");
  db.exec(QStringLiteral("update sms_mess set fdatetime = ?, fstate = case when ") + failWhen +
              QStringLiteral(" then ? else fstate end, fcount = case when fcount >= 3 then fcount else fcount + 1 end "
                             "where fid = ? and fstate = ?"),
          {now, sms_state::kFailed, fid, sms_state::kWaiting});
}

void markSent(Db& db, const QDateTime& now, qlonglong fid, const QString& reply) {
  db.exec(QStringLiteral("update sms_mess set fdatetime = ?, fstate = ?, ftype = ? where fid = ?"),
          {now, sms_state::kSent, reply, fid});
}

// Writes every journal entry into its row; throws at the first that cannot be written.
void settle(Db& db, const Clock& clock, SendJournal& journal) {
  const auto entries = journal.entries();
  for (const SendJournal::Entry& e : entries) {
    const QDateTime now = clock.now();
    if (e.accepted)
      markSent(db, now, e.fid, e.reply);
    else
      countAttempt(db, now, e.fid, true);
    journal.forget(e.fid);
  }
}

}  // namespace

DispatchResult dispatchTick(Db& db, const Clock& clock, SmsGateway& gateway, const SmsSettings& settings,
                            QString& currentProductId, SendJournal& journal) {
  DispatchResult r;
  try {
    settle(db, clock, journal);
    QVariantList pickParams{sms_state::kWaiting};
    if (settings.onlyMarketing) pickParams << sms_product::kNotification;
    const QList<Row> picked = db.rows(pickStatement(db, settings.onlyMarketing), pickParams);
    if (picked.isEmpty()) return r;
    const Row& row = picked.first();
    r.fid = row.value(0);
    const qlonglong fid = r.fid.toLongLong();
    const QString phone = trimPhone(row.value(1));
    if (gbk::byteLength(phone) != 11) {
      db.exec(QStringLiteral("update sms_mess set fdatetime = ?, fstate = ?, ftype = ?, fcount = 4 where fid = ?"),
              {clock.now(), sms_state::kFailed, sms_type::kBadNumber, fid});
      r.kind = DispatchResult::BadPhone;
      return r;
    }
    const QString text = row.value(2);
    bool ok = false;
    const int n = row.value(3).toInt(&ok);
    if (!ok) throw DbError(QStringLiteral("fcount is not a whole number: ") + row.value(3));
    const QString product = row.value(4);
    currentProductId = product;

    journal.sending(fid);
    QString reply;
    try {
      reply = gateway.send(settings.user, settings.password, product, phone, text + settings.signature);
    } catch (const GatewayFailure& e) {
      r.detail = e.text();
      if (e.kind() == GatewayFailure::NotReached) {
        journal.forget(fid);
        r.kind = DispatchResult::GatewayDown;
        return r;
      }
      const bool unknown = e.kind() == GatewayFailure::Unanswered;
      r.kind = unknown ? DispatchResult::Unanswered : DispatchResult::GatewayError;
      countAttempt(db, clock.now(), fid, unknown);
      journal.forget(fid);
      return r;
    }
    r.detail = reply;
    const QDateTime now = clock.now();
    if (smsgw::accepted(reply)) {
      r.kind = DispatchResult::Sent;
      try {
        journal.accepted(fid, reply);
      } catch (const std::exception& e) {
        // Still kept in memory; the row update below usually makes the entry moot.
        r.detail = reply + QStringLiteral(" (journal: ") + QString::fromUtf8(e.what()) + QLatin1Char(')');
      }
      markSent(db, now, fid, reply);
    } else if (n >= 3) {
      db.exec(QStringLiteral("update sms_mess set fdatetime = ?, fstate = ?, ftype = ? where fid = ?"),
              {now, sms_state::kFailed, reply, fid});
      r.kind = DispatchResult::Failed;
    } else {
      db.exec(QStringLiteral("update sms_mess set fdatetime = ?, fcount = ?, ftype = ? where fid = ?"),
              {now, n + 1, reply, fid});
      r.kind = DispatchResult::Retry;
    }
    journal.forget(fid);
  } catch (const std::exception& e) {
    r.kind = DispatchResult::Error;
    r.detail = QString::fromUtf8(e.what());
  }
  return r;
}
