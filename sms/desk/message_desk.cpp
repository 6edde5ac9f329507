#include "sms/desk/message_desk.h"

#include "sms/desk/desk_words.h"
#include "sms/service/status_refresh.h"
#include "store/vocabulary/sms.h"
#include "store/clock.h"

QList<Row> searchMessages(Db& db, const MessageFields& f) {
  QString sql = QStringLiteral(
      "select fid, fname, fphone, fmess, fdatetime, fstate, ftype, fadg, fcount from sms_mess "
      "where fdatetime >= ? and fdatetime <= ?");
  QVariantList params = dayRange(f.from, f.to);
  const struct {
    const char* column;
    const QString& value;
  } conditions[] = {{"fname", f.name}, {"fphone", f.phone}, {"fadg", f.product}, {"ftype", f.type}};
  for (const auto& c : conditions) {
    if (c.value.isEmpty()) continue;
    sql += QStringLiteral(" and %1 = ?").arg(QLatin1String(c.column));
    params << c.value;
  }
  if (!f.state.isEmpty() && f.state != sms_state::kAll) {
    sql += QStringLiteral(" and fstate = ?");
    params << f.state;
  }
  return db.rows(sql, params);
}

QStringList messageTypes(Db& db) {
  QStringList items;
  for (const Row& r : db.rows(QStringLiteral("select distinct ftype from sms_ptype"))) items << r.value(0);
  return items;
}

QString requiredFieldText(const QString& label) { return label + QStringLiteral("不能为空，请输入内容"); }

void addMessage(Db& db, const Clock& clock, const MessageFields& f) {
  db.exec(QStringLiteral("insert into sms_mess (fname, fphone, fstate, fmess, fdatetime, ftype, fadg) "
                         "values (?, ?, ?, ?, ?, ?, ?)"),
          {f.name, f.phone, sms_state::kWaiting, f.mess, clock.now(), f.type,
           sms_product::kNotification});
}

namespace {

// The row's state now, not as the list showed it ten seconds ago; null when the row is gone.
QString stateOf(Db& db, const QString& fid) {
  const QList<Row> r = db.rows(QStringLiteral("select fstate from sms_mess where fid = ?"), {fid});
  return r.isEmpty() ? QString() : r[0].value(0);
}

}  // namespace

EditOutcome modifyMessage(Db& db, const QString& fid, const MessageFields& f) {
  const QString state = stateOf(db, fid);
  if (state.isNull()) return EditOutcome::NoRow;
  if (state == sms_state::kSent) return EditOutcome::AlreadySent;
  // The state condition again: the dispatch loop may have sent it in between.
  const int n = db.exec(
      QStringLiteral("update sms_mess set fname = ?, fphone = ?, fmess = ? where fid = ? and (fstate is null or fstate <> ?)"),
      {f.name, f.phone, f.mess, fid, sms_state::kSent});
  return n > 0 ? EditOutcome::Done : EditOutcome::AlreadySent;
}

EditOutcome deleteMessage(Db& db, const QString& fid) {
  const QString state = stateOf(db, fid);
  if (state.isNull()) return EditOutcome::NoRow;
  if (state == sms_state::kSent) return EditOutcome::AlreadySent;
  const int n = db.exec(QStringLiteral("delete from sms_mess where fid = ? and (fstate is null or fstate <> ?)"),
                        {fid, sms_state::kSent});
  return n > 0 ? EditOutcome::Done : EditOutcome::AlreadySent;
}

int deleteAllWaiting(Db& db) {
  return db.exec(QStringLiteral("delete from sms_mess where fstate = ?"), {sms_state::kWaiting});
}

bool resendMessage(Db& db, const QString& fid) {
  return db.exec(QStringLiteral("update sms_mess set fstate = ?, fcount = 0 where fid = ?"), {sms_state::kWaiting, fid}) > 0;
}

PhoneKey phoneKey(qsizetype currentLength, const QString& keyText, qsizetype maxLength) {
  if (keyText == QStringLiteral("\b")) return PhoneKey::Accept;
  if (keyText.size() != 1 || keyText[0] < QLatin1Char('0') || keyText[0] > QLatin1Char('9')) return PhoneKey::Drop;
  return currentLength >= maxLength ? PhoneKey::TooLong : PhoneKey::Accept;
}
