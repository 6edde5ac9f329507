#include "store/tables/sms_queue.h"

#include "store/db.h"
#include "store/vocabulary/sms.h"

namespace store {

namespace {

// The date-time bounds of a day range, to bind: from's 00:00:00 and to's 23:59:59.
QVariantList dayRange(const QDate& from, const QDate& to) {
  // Callers append their other values after these two, so the date conditions must come first in
  // their SQL.
  return {QDateTime(from, QTime(0, 0, 0)), QDateTime(to, QTime(23, 59, 59))};
}

bool everyState(const QString& state) { return state.isEmpty() || state == sms_state::kAll; }

// The one "now" of the queue's rows: the program's clock, bound as a date-time.
QDateTime now(Db& db) { return db.dialect().dateTimeValue(db.clock().now()); }

// What every write of a send's outcome adds: the row is free again.
const QString kLeaseEnds = QStringLiteral(", flease_owner = null, flease_until = null");

// The condition that the row still holds this lease; an empty one: a row that holds none.
QString underLease(const QString& lease, QVariantList& params) {
  if (lease.isEmpty()) return QStringLiteral("flease_owner is null");
  params << lease;
  return QStringLiteral("flease_owner = ?");
}

// A write meant for one row by its key: true when it changed it, false when the row no longer
// qualified. Any other count (a driver's -1 among them) is an error, never "no row".
bool oneRow(int changed) {
  if (changed == 0 || changed == 1) return changed == 1;
  throw DbError(QStringLiteral("sms_mess: %1 rows changed where one was meant").arg(changed));
}

// "update ... set" of one attempt more (failing the row when `fail` or at the fourth), ending the
// lease, up to and including "where "; the caller adds the conditions.
QString attemptStatement(Db& db, bool fail, const QString& reply, QVariantList& params) {
  const QString failWhen = fail ? QStringLiteral("1 = 1") : QStringLiteral("fcount >= 3");
  params << now(db);
  QString sql = QStringLiteral("update sms_mess set fdatetime = ?, ");
  if (!reply.isNull()) {
    sql += QStringLiteral("ftype = ?, ");
    params << reply;
  }
  sql += QStringLiteral("fstate = case when ") + failWhen +
         QStringLiteral(" then ? else fstate end, fcount = case when fcount >= 3 then fcount else fcount + 1 end") +
         kLeaseEnds + QStringLiteral(" where ");
  params << sms_state::kFailed;
  return sql;
}

}  // namespace

SmsQueue::SmsQueue(Db& db) : db_(db) {}

void SmsQueue::queueMessage(const NewSms& m) {
  db_.exec(QStringLiteral("insert into sms_mess (fname, fphone, fstate, fmess, fdatetime, ftype, fadg) "
                          "values (?, ?, ?, ?, ?, ?, ?)"),
           {m.name, m.phone, sms_state::kWaiting, m.text, now(db_), m.type, m.product});
}

bool SmsQueue::hasMessage(const QString& phone, const QString& text) {
  return db_.exists(QStringLiteral("select fid from sms_mess where fphone = ? and fmess = ?"), {phone, text});
}

bool SmsQueue::anyWaiting() {
  return db_.exists(QStringLiteral("select fid from sms_mess where fstate = ? and flease_owner is null"),
                    {sms_state::kWaiting});
}

int SmsQueue::deleteAllWaiting() {
  // A row a sender holds may be at the gateway already: it stays until its outcome is written.
  return db_.exec(QStringLiteral("delete from sms_mess where fstate = ? and flease_owner is null"),
                  {sms_state::kWaiting});
}

std::optional<SmsMessage> SmsQueue::nextToSend(const QString& skipProduct) {
  QVariantList params{sms_state::kWaiting};
  if (!skipProduct.isEmpty()) params << skipProduct;
  const QList<Row> rows =
      db_.rows(db_.dialect().selectFirst(
                   1, QStringLiteral("fid, flease_owner from sms_mess where fstate = ? and fcount <= 3 "
                                     "and (flease_owner is null or flease_until < %1)")
                              .arg(db_.dialect().now()) +
                          (skipProduct.isEmpty() ? QString() : QStringLiteral(" and fadg is not null and fadg <> ?")) +
                          QStringLiteral(" order by fdatetime")),
               params);
  if (rows.isEmpty()) return std::nullopt;
  SmsMessage m;
  m.fid = rows.first().value(0);
  m.leaseOwner = rows.first().value(1);
  return m;
}

bool SmsQueue::claim(qlonglong fid, const QString& lease) {
  return oneRow(db_.exec(QStringLiteral("update sms_mess set flease_owner = ?, flease_until = %1 "
                                        "where fid = ? and fstate = ? and fcount <= 3 and flease_owner is null")
                             .arg(db_.dialect().addSeconds(db_.dialect().now(), QString::number(kLeaseSeconds))),
                         {lease, fid, sms_state::kWaiting}));
}

std::optional<SmsMessage> SmsQueue::leased(qlonglong fid, const QString& lease) {
  const QList<Row> rows = db_.rows(
      QStringLiteral("select fid, fphone, fmess, fcount, fadg from sms_mess where fid = ? and flease_owner = ?"),
      {fid, lease});
  if (rows.isEmpty()) return std::nullopt;
  const Row& r = rows.first();
  SmsMessage m;
  m.fid = r.value(0);
  m.phone = r.value(1);
  m.text = r.value(2);
  m.count = r.value(3);
  m.product = r.value(4);
  m.leaseOwner = lease;
  return m;
}

bool SmsQueue::markSent(qlonglong fid, const QString& reply, const QString& lease) {
  QVariantList params{now(db_), sms_state::kSent, reply, fid};
  const QString sql = QStringLiteral("update sms_mess set fdatetime = ?, fstate = ?, ftype = ?") + kLeaseEnds +
                      QStringLiteral(" where fid = ? and ") + underLease(lease, params);
  return oneRow(db_.exec(sql, params));
}

bool SmsQueue::markBadNumber(qlonglong fid, const QString& lease) {
  QVariantList params{now(db_), sms_state::kFailed, sms_type::kBadNumber, fid};
  const QString sql = QStringLiteral("update sms_mess set fdatetime = ?, fstate = ?, ftype = ?, fcount = 4") +
                      kLeaseEnds + QStringLiteral(" where fid = ? and ") + underLease(lease, params);
  return oneRow(db_.exec(sql, params));
}

bool SmsQueue::countAttempt(qlonglong fid, bool fail, const QString& reply, const QString& lease) {
  QVariantList params;
  QString sql = attemptStatement(db_, fail, reply, params);
  sql += QStringLiteral("fid = ? and fstate = ? and ");
  params << fid << sms_state::kWaiting;
  sql += underLease(lease, params);
  return oneRow(db_.exec(sql, params));
}

bool SmsQueue::release(qlonglong fid, const QString& lease) {
  QVariantList params{fid};
  const QString sql =
      QStringLiteral("update sms_mess set flease_owner = null, flease_until = null where fid = ? and ") +
      underLease(lease, params);
  return oneRow(db_.exec(sql, params));
}

bool SmsQueue::settleExpiredLease(qlonglong fid) {
  QVariantList params;
  const QString sql = attemptStatement(db_, true, {}, params) +
                      QStringLiteral("fid = ? and fstate = ? and flease_owner is not null and flease_until < %1")
                          .arg(db_.dialect().now());
  params << fid << sms_state::kWaiting;
  return oneRow(db_.exec(sql, params));
}

namespace {

// The conditions of a desk list besides its day range, each " and ...", and their values: each
// non-empty field as an equal condition, the state when one is chosen.
QString fieldConditions(const SmsSearch& s, QVariantList& params) {
  QString sql;
  const struct {
    const char* column;
    const QString& value;
  } conditions[] = {{"fname", s.name}, {"fphone", s.phone}, {"fadg", s.product}, {"ftype", s.type}};
  for (const auto& c : conditions) {
    if (c.value.isEmpty()) continue;
    sql += QStringLiteral(" and %1 = ?").arg(QLatin1String(c.column));
    params << c.value;
  }
  if (!everyState(s.state)) {
    sql += QStringLiteral(" and fstate = ?");
    params << s.state;
  }
  return sql;
}

// All conditions of a desk list ("where ..." without the word): the day range, then the fields.
QString listCondition(const SmsSearch& s, QVariantList& params) {
  params << dayRange(s.from, s.to);
  return QStringLiteral("fdatetime >= ? and fdatetime <= ?") + fieldConditions(s, params);
}

const QString kListColumns = QStringLiteral("fid, fname, fphone, fmess, fdatetime, fstate, ftype, fadg, fcount");
const QString kListOrder = QStringLiteral("fdatetime, fid");

QList<SmsMessage> messages(const QList<Row>& rows) {
  QList<SmsMessage> out;
  out.reserve(rows.size());
  for (const Row& r : rows)
    out << SmsMessage{r.value(0), r.value(1), r.value(2), r.value(3), r.value(4),
                      r.value(5), r.value(6), r.value(7), r.value(8), {}};
  return out;
}

}  // namespace

QList<SmsMessage> SmsQueue::liveList(const QDate& from, const QDate& to, const QString& state) {
  QVariantList params;
  const QString where = listCondition({from, to, {}, {}, {}, {}, state}, params);
  return messages(db_.rows(
      QStringLiteral("select %1 from sms_mess where %2 order by %3").arg(kListColumns, where, kListOrder), params));
}

int SmsQueue::listCount(const SmsSearch& s) {
  QVariantList params;
  const QString where = listCondition(s, params);
  return db_.value(QStringLiteral("select count(*) from sms_mess where ") + where, params).toInt();
}

QList<SmsMessage> SmsQueue::listPage(const SmsSearch& s, int offset, int count) {
  QVariantList params;
  const QString where = listCondition(s, params);
  return messages(
      db_.rows(db_.dialect().selectPage(kListColumns, QStringLiteral("from sms_mess where ") + where, kListOrder),
               db_.dialect().pageParameters(params, offset, count)));
}

int SmsQueue::listPosition(qlonglong fid, const SmsSearch& s) {
  QVariantList params;
  const QString where = listCondition(s, params);
  if (!db_.exists(QStringLiteral("select fid from sms_mess where fid = ? and ") + where, QVariantList{fid} + params))
    return -1;
  // The rows before it: earlier ones of the range, and those of its very time with a smaller fid,
  // each an index range that ends at the row. Its time is read by the statement, so it compares as
  // the row holds it (fractions of a second included).
  const QString itsTime = QStringLiteral("(select fdatetime from sms_mess where fid = ?)");
  QVariantList fieldParams;
  const QString fields = fieldConditions(s, fieldParams);
  return db_
      .value(QStringLiteral("select (select count(*) from sms_mess where fdatetime >= ? and fdatetime < %1%2) + "
                            "(select count(*) from sms_mess where fdatetime = %1 and fid < ?%2)")
                 .arg(itsTime, fields),
             dayRange(s.from, s.to).mid(0, 1) + QVariantList{fid} + fieldParams + QVariantList{fid, fid} + fieldParams)
      .toInt();
}

SmsStateCounts SmsQueue::countByState(const QDate& from, const QDate& to) {
  // One statement of three index-only counts (state, then time): about a third of the cost of
  // grouping the day's rows by state.
  const QString count =
      QStringLiteral("(select count(*) from sms_mess where fstate = ? and fdatetime >= ? and fdatetime <= ?)");
  const QVariantList range = dayRange(from, to);
  const QList<Row> rows = db_.rows(QStringLiteral("select %1, %1, %1").arg(count),
                                   QVariantList{sms_state::kWaiting} + range + QVariantList{sms_state::kSent} + range +
                                       QVariantList{sms_state::kFailed} + range);
  const Row r = rows.value(0);
  return {r.value(0).toInt(), r.value(1).toInt(), r.value(2).toInt()};
}

SmsQueue::Movement SmsQueue::movement(const QString& skipProduct) {
  // One statement: the waiting rows' start of ix_sms_pick, and each outcome's end of it.
  QVariantList params{sms_state::kWaiting};
  QString oldest = QStringLiteral("select min(fdatetime) from sms_mess where fstate = ? and fcount <= 3");
  if (!skipProduct.isEmpty()) {
    oldest += QStringLiteral(" and fadg is not null and fadg <> ?");
    params << skipProduct;
  }
  params << sms_state::kSent << sms_state::kFailed;
  const QString last = QStringLiteral("(select max(fdatetime) from sms_mess where fstate = ?)");
  const Row r = db_.rows(QStringLiteral("select (%1), %2, %2").arg(oldest, last), params).value(0);
  return {r.value(0), qMax(r.value(1), r.value(2))};
}

QList<SmsMessage> SmsQueue::search(const SmsSearch& s) {
  QVariantList params;
  const QString where = listCondition(s, params);
  return messages(db_.rows(QStringLiteral("select %1 from sms_mess where %2").arg(kListColumns, where), params));
}

SmsQueue::DeskView SmsQueue::deskView(qlonglong fid) {
  const QList<Row> r = db_.rows(QStringLiteral("select fstate, flease_owner from sms_mess where fid = ?"), {fid});
  if (r.isEmpty()) return {};
  // Never a null state for a row that is there: null means no row.
  return {r.first().value(0).isNull() ? kEmptyText : r.first().value(0), !r.first().value(1).isEmpty()};
}

int SmsQueue::editUnsent(qlonglong fid, const QString& name, const QString& phone, const QString& text) {
  return db_.exec(QStringLiteral("update sms_mess set fname = ?, fphone = ?, fmess = ? where fid = ? "
                                 "and (fstate is null or fstate <> ?) and flease_owner is null"),
                  {name, phone, text, fid, sms_state::kSent});
}

int SmsQueue::deleteUnsent(qlonglong fid) {
  return db_.exec(
      QStringLiteral("delete from sms_mess where fid = ? and (fstate is null or fstate <> ?) and flease_owner is null"),
      {fid, sms_state::kSent});
}

bool SmsQueue::requeue(qlonglong fid) {
  return db_.exec(QStringLiteral("update sms_mess set fstate = ?, fcount = 0 where fid = ? and flease_owner is null"),
                  {sms_state::kWaiting, fid}) > 0;
}

}  // namespace store
