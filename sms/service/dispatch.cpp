#include "sms/service/dispatch.h"

#include "sms/service/gateway_client.h"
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

DispatchResult dispatchTick(Db& db, const Clock& clock, SmsGateway& gateway, const SmsSettings& settings,
                            QString& currentProductId) {
  DispatchResult r;
  try {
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
              {dateTimeText(clock.now()), sms_state::kFailed, sms_type::kBadNumber, fid});
      r.kind = DispatchResult::BadPhone;
      return r;
    }
    const QString text = row.value(2);
    bool ok = false;
    const int n = row.value(3).toInt(&ok);
    if (!ok) throw DbError(QStringLiteral("fcount is not a whole number: ") + row.value(3));
    const QString product = row.value(4);
    currentProductId = product;

    QString reply;
    try {
      reply = gateway.send(settings.user, settings.password, product, phone, text + settings.signature);
    } catch (const GatewayFailure& e) {
      r.kind = DispatchResult::GatewayDown;
      r.detail = e.text();
      return r;
    }
    r.detail = reply;
    const QString now = dateTimeText(clock.now());
    if (smsgw::accepted(reply)) {
      db.exec(QStringLiteral("update sms_mess set fdatetime = ?, fstate = ?, ftype = ? where fid = ?"),
              {now, sms_state::kSent, reply, fid});
      r.kind = DispatchResult::Sent;
    } else if (n >= 3) {
      db.exec(QStringLiteral("update sms_mess set fdatetime = ?, fstate = ?, ftype = ? where fid = ?"),
              {now, sms_state::kFailed, reply, fid});
      r.kind = DispatchResult::Failed;
    } else {
      db.exec(QStringLiteral("update sms_mess set fdatetime = ?, fcount = ?, ftype = ? where fid = ?"),
              {now, n + 1, reply, fid});
      r.kind = DispatchResult::Retry;
    }
  } catch (const std::exception& e) {
    r.kind = DispatchResult::Error;
    r.detail = QString::fromUtf8(e.what());
  }
  return r;
}
