#include "store/tables/line_items.h"

#include "store/db.h"
#include "store/vocabulary/bills.h"
#include "store/vocabulary/flags.h"

namespace store {

namespace {

// A null QString binds as SQL null; an unset text field is written as the empty text instead.
// Unset date-times stay null: SQL Server would read '' as 1900-01-01.
QVariant text(const QString& s) { return s.isNull() ? QVariant(kEmptyText) : QVariant(s); }

// The condition of a due reminder; the kinds are our own constants, never outside text.
QString reminderCondition(const Dialect& d, const ReminderKind& k) {
  // Builds a condition with two placeholders, to be bound as the service state and then the
  // not-sent mark. With comparison "<=5" and column fcz it reads: state matches, minutes <=5, and
  // (fcz=? or fcz is null). The parentheses matter because "and" binds tighter than "or"; without
  // them a null mark alone would make a line of any state due.
  const QString minutes = k.fromNowToEnd ? d.minutesBetween(d.now(), QStringLiteral("fedatetime"))
                                         : d.minutesBetween(QStringLiteral("fedatetime"), d.now());
  // A mark the front desk left null counts as "否": its lines may be written without the marks.
  return QStringLiteral("fsdstate=? and %1%2 and (%3=? or %3 is null)")
      .arg(minutes, QLatin1String(k.comparison), QLatin1String(k.flagColumn));
}

// A service line of zy_xfclient: neither a tip nor an add-on item. An item the menu does not know
// stays a service line, so a line the front desk wrote with it can still be ended.
const QString kServiceLine = QStringLiteral(
    "coalesce(zy_xfclient.fspid, '') <> ? and not exists "
    "(select 1 from zy_sp s where s.fspid = zy_xfclient.fspid and s.ffjfw = ?)");

QVariantList withServiceLine(QVariantList params) { return params << line_item_id::kTip << flag::kYes; }

}  // namespace

// No reminder has gone out for a new line yet: the reminder tick looks for "否".
void LineItems::insert(const LineItem& i) {
  // Columns, placeholders and values must stay at 24 each and in the same order. An unset employee
  // goes in as the empty text, which the searches for unassigned lines depend on: they compare
  // fygid with '' and would not match a null.
  db_.exec(
      QStringLiteral(
          "insert into zy_xfclient (fxfdid, froomname, fygid, fygname, fspid, fspname, fjg, fcount, "
          "fxfje, ftotal, fld, fsdstate, fsex, fddtime, fdatetime, fedatetime, fxdid, ftxygid, fstate, "
          "fnote, fxfnote, fcz, fcz1, fcz2) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
          "?, ?, ?)"),
      {text(i.bill),         text(i.room),      text(i.employeeId), text(i.employeeName),
       text(i.itemId),       text(i.itemName),  text(i.price),      text(i.count),
       text(i.amount),       text(i.total),     text(i.orderKind),  text(i.serviceState),
       text(i.sex),          i.orderedAt,       i.startAt,          i.endAt,
       text(i.bookedBy),     text(i.orderedBy), text(i.state),      text(i.note),
       text(i.dispatchNote), flag::kNo,         flag::kNo,          flag::kNo});
}

// One text per line, not added up; a bill without lines gives an empty list.
QStringList LineItems::totalsOfBill(const QString& bill) {
  return firstColumn(db_.rows(QStringLiteral("select ftotal from zy_xfclient where fxfdid = ?"), {bill}));
}

std::optional<HeadLine> LineItems::latestServiceLineOf(const QString& bill, const QString& room,
                                                       const QString& technician) {
  const QList<Row> rows = db_.rows(
      QStringLiteral("select fid, fspid, fsdstate, fedatetime from zy_xfclient where fxfdid = ? and froomname = ? and "
                     "fygid = ? and %1 order by case when fdatetime is null then 1 else 0 end, fdatetime desc")
          .arg(kServiceLine),
      withServiceLine({bill, room, technician}));
  if (rows.isEmpty()) return std::nullopt;
  const Row& r = rows.first();
  return HeadLine{r.value(0), r.value(1), r.value(2), r.value(3)};
}

// Descending order time puts the newest order first, and that row's room is the answer.
QString LineItems::latestRoomInStateElsewhere(const QString& technician, const QString& state, const QString& room) {
  return db_.value(
      QStringLiteral("select froomname from zy_xfclient where fygid = ? and fsdstate = ? and froomname <> ? "
                     "order by fddtime desc"),
      {technician, state, room});
}

// Lines without an order time take part as well, and databases differ in where they sort nulls;
// SQL Server puts them first, so such a line can win over every dated one.
QString LineItems::earliestRoomInState(const QString& technician, const QString& state) {
  return db_.value(
      QStringLiteral("select froomname from zy_xfclient where fygid = ? and fsdstate = ? order by fddtime"),
      {technician, state});
}

// Leaving out null order times makes the answer a line that really has an earliest time.
QString LineItems::earliestOrderedRoomInState(const QString& technician, const QString& state) {
  return db_.value(QStringLiteral("select froomname from zy_xfclient where fygid = ? and fsdstate = ? "
                                  "and fddtime is not null order by fddtime"),
                   {technician, state});
}

// There is no ordering, so with several matching lines the database decides which room comes back.
// Use it where one line at most is expected or where any will do.
QString LineItems::roomInState(const QString& technician, const QString& state) {
  return db_.value(QStringLiteral("select froomname from zy_xfclient where fygid = ? and fsdstate = ?"),
                   {technician, state});
}

QString LineItems::roomInStateElsewhere(const QString& technician, const QString& state, const QString& room) {
  return db_.value(
      QStringLiteral("select froomname from zy_xfclient where fygid = ? and fsdstate = ? and froomname <> ?"),
      {technician, state, room});
}

// count(*) yields a row even when nothing matches, so no lines reads as "0" and not as empty text.
QString LineItems::countInState(const QString& technician, const QString& state) {
  return db_.value(QStringLiteral("select count(*) from zy_xfclient where fygid = ? and fsdstate = ?"),
                   {technician, state});
}

void LineItems::setServiceState(const QString& lineId, const QString& state) {
  db_.exec(QStringLiteral("update zy_xfclient set fsdstate = ? where fid = ?"), {state, lineId});
}

// Only rotation lines are considered, so a named or added clock of the same technician on the bill
// does not answer here.
QString LineItems::unfinishedRotationItem(const QString& technician, const QString& bill, const QString& finished) {
  return db_.value(
      QStringLiteral("select fspid from zy_xfclient where fygid = ? and fxfdid = ? and fld = ? and fsdstate <> ?"),
      {technician, bill, order_kind::kRotation, finished});
}

// coalesce turns a null state into the empty text so that it can be compared. With a plain "<>"
// the comparison with null would be unknown, and the line would be left in place.
void LineItems::dropUnfinished(const QString& room, const QString& bill, const QString& technician,
                               const QString& finished) {
  db_.exec(QStringLiteral("delete from zy_xfclient where froomname = ? and fxfdid = ? and fygid = ? and "
                          "coalesce(fsdstate, '') <> ?"),
           {room, bill, technician, finished});
}

// Moves every open line of the bill, whatever its technician or state. Queries that match bill and
// room together find nothing under the old room afterwards.
void LineItems::moveBillToRoom(const QString& bill, const QString& room) {
  db_.exec(QStringLiteral("update zy_xfclient set froomname = ? where fxfdid = ?"), {room, bill});
}

// Uses the same null-tolerant state test as dropUnfinished, so a line without a state counts as
// unfinished. Several matches are not ordered; the first row returned is taken.
std::optional<UnfinishedLine> LineItems::unfinishedLineOf(const QString& bill, const QString& room,
                                                          const QString& technician, const QString& finished) {
  const QList<Row> rows =
      db_.rows(QStringLiteral("select fid, fspname, fygname, fld, fjg, fddtime, fcount, fdatetime from zy_xfclient "
                              "where fxfdid = ? and froomname = ? and fygid = ? and coalesce(fsdstate, '') <> ?"),
               {bill, room, technician, finished});
  if (rows.isEmpty()) return std::nullopt;
  const Row& r = rows.first();
  return UnfinishedLine{r.value(0), r.value(1), r.value(2), r.value(3), r.value(4), r.value(5), r.value(6), r.value(7)};
}

void LineItems::changeItem(const QString& lineId, const QString& itemId, const QString& itemName, const QString& price,
                           const QString& amount, const QDateTime& endAt) {
  // Without a valid end the statement leaves fedatetime out altogether, so the planned end stays
  // as it was instead of being overwritten with null. In both branches the amount is bound twice,
  // for fxfje and ftotal, and fcount is untouched, so the caller must pass an amount that already
  // covers the quantity.
  if (endAt.isValid())
    db_.exec(
        QStringLiteral("update zy_xfclient set fspid = ?, fspname = ?, fjg = ?, fxfje = ?, ftotal = ?, fedatetime = ? "
                       "where fid = ?"),
        {itemId, itemName, price, amount, amount, endAt, lineId});
  else
    db_.exec(
        QStringLiteral("update zy_xfclient set fspid = ?, fspname = ?, fjg = ?, fxfje = ?, ftotal = ? where fid = ?"),
        {itemId, itemName, price, amount, amount, lineId});
}

// The state is not tested, so a finished line counts too.
bool LineItems::hasLine(const QString& bill, const QString& room, const QString& technician) {
  return db_.exists(QStringLiteral("select fid from zy_xfclient where fxfdid = ? and froomname = ? and fygid = ?"),
                    {bill, room, technician});
}

ServiceLines LineItems::serviceLinesOf(const QString& bill, const QString& room, const QString& technician,
                                       const QString& state) {
  // A technician has a line or two on a bill. The state is compared by the database, under its
  // collation, as a search on it would.
  const QList<Row> rows = db_.rows(
      QStringLiteral("select fid, fsdstate, fspid, fedatetime, case when fsdstate = ? then 1 else 0 end "
                     "from zy_xfclient where fxfdid = ? and froomname = ? and fygid = ? and %1 order by fddtime, fid")
          .arg(kServiceLine),
      withServiceLine({state, bill, room, technician}));
  ServiceLines out;
  out.any = !rows.isEmpty();
  std::optional<qlonglong> firstId;
  for (const Row& r : rows) {
    const qlonglong id = r.value(0).toLongLong();
    if (!firstId || id < *firstId) {
      firstId = id;
      out.firstState = r.value(1);
    }
    if (!out.firstIn && r.value(4) == QLatin1String("1")) out.firstIn = ServiceLine{r.value(2), r.value(3)};
  }
  return out;
}

CleaningBlockers LineItems::cleaningBlockersOf(const QString& room) {
  const QString onOpenBill = QStringLiteral(
      "exists (select 1 from zy_xfclient c where c.froomname = ? and c.fsdstate = ? and "
      "(exists (select 1 from zy_xfmain m where m.fxfdid = c.fxfdid and m.fstate = ?)%1))");
  const QString orLinked = QStringLiteral(
      " or exists (select 1 from zy_xfdroombed b where b.fxfdid = c.fxfdid and b.froomname = c.froomname)");
  const Row r = db_.rows(QStringLiteral("select case when %1 then 1 else 0 end, "
                                        "case when exists (select 1 from zy_xfmain where froomname = ? and fstate = ?) "
                                        "then 1 else 0 end, case when %2 then 1 else 0 end")
                             .arg(onOpenBill.arg(orLinked), onOpenBill.arg(QString())),
                         {room, service_state::kInService, bill_state::kOpen, room, bill_state::kOpen, room,
                          service_state::kWaiting, bill_state::kOpen})
                    .value(0);
  const auto yes = [&r](int i) { return r.value(i) == QLatin1String("1"); };
  return {yes(0), yes(1), yes(2)};
}

void LineItems::startService(const QString& bill, const QString& room, const QString& technician, const QString& from,
                             const QString& to, const QDateTime& startAt, const QDateTime& endAt) {
  db_.exec(QStringLiteral("update zy_xfclient set fsdstate = ?, fdatetime = ?, fedatetime = ? "
                          "where fxfdid = ? and froomname = ? and fygid = ? and fsdstate = ? and %1")
               .arg(kServiceLine),
           withServiceLine({to, startAt, endAt, bill, room, technician, from}));
}

void LineItems::endService(const QString& bill, const QString& technician, const QString& room, const QString& state,
                           const QDateTime& endAt) {
  db_.exec(QStringLiteral("update zy_xfclient set fsdstate = ?, fedatetime = ? where fxfdid = ? and fygid = ? and "
                          "froomname = ? and %1")
               .arg(kServiceLine),
           withServiceLine({state, endAt, bill, technician, room}));
}

std::optional<WaitingLine> LineItems::earliestLineInStateElsewhere(const QString& technician, const QString& state,
                                                                   const QString& room) {
  // The text handed to selectFirst starts after the word "select", because the dialect adds that
  // word and the row limit itself. The ordering is part of the text, so the limit keeps the line
  // with the earliest order time.
  const QList<Row> rows =
      db_.rows(db_.dialect().selectFirst(
                   1, QStringLiteral("froomname, fld, fspname from zy_xfclient where fygid = ? and fsdstate = ? "
                                     "and froomname <> ? order by fddtime")),
               {technician, state, room});
  if (rows.isEmpty()) return std::nullopt;
  return WaitingLine{rows.first().value(0), rows.first().value(1), rows.first().value(2)};
}

// The minutes are worked out inside the query, from the database's time, so a terminal or gateway
// with a wrong clock does not shift them.
QList<ServiceInProgress> LineItems::servicesInState(const QString& technician, const QString& state) {
  const Dialect& d = db_.dialect();
  QList<ServiceInProgress> out;
  for (const Row& r : db_.rows(QStringLiteral("select froomname, %1 from zy_xfclient where fygid = ? and fsdstate = ?")
                                   .arg(d.minutesBetween(d.now(), QStringLiteral("fedatetime"))),
                               {technician, state}))
    out.append({r.value(0), r.value(1)});
  return out;
}

// Separates two cases the caller may treat differently: no line at all gives nullopt, a line
// without minutes gives a value. No ordering is set, so "first" is whichever line the database
// returns.
std::optional<QString> LineItems::minutesLeftOnFirst(const QString& technician, const QString& state) {
  const Dialect& d = db_.dialect();
  const QList<Row> rows =
      db_.rows(d.selectFirst(1, d.minutesBetween(d.now(), QStringLiteral("fedatetime")) +
                                    QStringLiteral(" from zy_xfclient where fygid = ? and fsdstate = ?")),
               {technician, state});
  if (rows.isEmpty()) return std::nullopt;
  return rows.first().value(0);
}

// Each pair of item and sex becomes one entry. Three waiting lines for one item, two asking for
// one sex and one for the other, give two entries with the counts "2" and "1". Lines with a null
// fsex drop out, since comparing null with '' is not true.
QList<Shortfall> LineItems::shortfalls(const QString& orderKind) {
  QList<Shortfall> out;
  for (const Row& r :
       db_.rows(QStringLiteral("select fspname, fsex, count(fid) as fcount from zy_xfclient where fygid = '' "
                               "and fsex <> '' and fld = ? and fddtime is not null "
                               "group by fspname, fsex order by fspname"),
                {orderKind}))
    out.append({r.value(0), r.value(1), r.value(2)});
  return out;
}

QList<EndingService> LineItems::endingSoonest(const QString& serving, const QString& waiting) {
  // The two state placeholders are bound in the order they stand in the text, `serving` for the
  // outer line and `waiting` for the inner one. Sorting by fsj, the minutes left, before the limit
  // of ten is what makes these the soonest.
  const Dialect& d = db_.dialect();
  // "not exists" rather than "not in": one line with a null technician must not empty the answer.
  const QString sql = d.selectFirst(
      10, QStringLiteral("c.fygid, c.fedatetime, ") + d.minutesBetween(d.now(), QStringLiteral("c.fedatetime")) +
              QStringLiteral(" as fsj, c.fsex from zy_xfclient c where c.fsdstate = ? and not exists "
                             "(select 1 from zy_xfclient w where w.fsdstate = ? and w.fygid = c.fygid) order by fsj"));
  QList<EndingService> out;
  for (const Row& r : db_.rows(sql, {serving, waiting})) out.append({r.value(0), r.value(1), r.value(2), r.value(3)});
  return out;
}

// Sorts by end time, latest first, and asks the history only when the open lines give no
// technician. An open match therefore wins even if the history holds a later one.
QString LineItems::latestTechnicianInState(const QString& room, const QString& state) {
  for (const char* table : {"zy_xfclient", "zy_xfclienthis"}) {
    const QString id =
        db_.value(QStringLiteral("select fygid from %1 where froomname = ? and fsdstate = ? order by fedatetime desc")
                      .arg(QLatin1String(table)),
                  {room, state});
    // The test is on the id and not on the row, so a latest open line with an empty technician
    // also leads on to the history.
    if (!id.isEmpty()) return id;
  }
  return {};
}

// Uses the same conditions as shortfalls but returns the single lines, oldest order first, so that
// whoever has waited longest can be served first.
QList<UnassignedDemand> LineItems::unassignedDemands(const QString& orderKind) {
  QList<UnassignedDemand> out;
  for (const Row& r :
       db_.rows(QStringLiteral("select fid, froomname, fsex, fspname from zy_xfclient where fygid = '' and fsex <> '' "
                               "and fld = ? and fddtime is not null order by fddtime"),
                {orderKind}))
    out.append({r.value(0), r.value(1), r.value(2), r.value(3)});
  return out;
}

// Once fygid is filled, the line no longer matches unassignedDemands or shortfalls. The original
// order time is replaced by the time of assignment, so searches by order time rank the line by
// when the technician got it. now() is an SQL expression and goes into the text, because a bound
// value would be taken as data.
void LineItems::assignDemand(const QString& lineId, const QString& technician, const QString& technicianName,
                             const QString& orderKind) {
  db_.exec(QStringLiteral("update zy_xfclient set fygid = ?, fygname = ?, fld = ?, fddtime = %1 where fid = ?")
               .arg(db_.dialect().now()),
           {technician, technicianName, orderKind, lineId});
}

// Lines are tied to the type by item name, not by id. The "in" test counts a line once even if
// several service items share its name, where a join would count it once for each. Unlike
// unassignedDemands, it asks for neither an order kind nor an order time.
QString LineItems::unassignedOfType(const QString& sex, const QString& itemType) {
  return db_.value(QStringLiteral("select count(*) from zy_xfclient where fygid = '' and fsex = ? "
                                  "and fspname in (select fspname from zy_sp where fsptype = ?)"),
                   {sex, itemType});
}

// distinct names a room once even when several of its lines are due; firstLineWithReminderDue then
// picks out the lines one at a time.
QStringList LineItems::roomsWithReminderDue(const ReminderKind& kind, const QString& serving, const QString& notSent) {
  return firstColumn(db_.rows(
      QStringLiteral("select distinct froomname from zy_xfclient where ") + reminderCondition(db_.dialect(), kind),
      {serving, notSent}));
}

// Returns the due line with the lowest fid. After markReminded sets its mark, the next call with
// the same arguments moves on to the next due line, until nothing is left.
std::optional<DueLine> LineItems::firstLineWithReminderDue(const ReminderKind& kind, const QString& room,
                                                           const QString& serving, const QString& notSent) {
  const Dialect& d = db_.dialect();
  const QList<Row> rows = db_.rows(
      d.selectFirst(1, QStringLiteral("fid, fygid, froomname from zy_xfclient where froomname=? and %1 order by fid")
                           .arg(reminderCondition(d, kind))),
      {room, serving, notSent});
  if (rows.isEmpty()) return std::nullopt;
  return DueLine{rows.first().value(0), rows.first().value(1), rows.first().value(2)};
}

// A column name cannot be a bound parameter, so it is placed in the text from the kind's constant.
// `sent` must differ from the not-sent mark used in the search, or the line stays due. Only this
// kind's column changes; the other reminders of the line are unaffected.
void LineItems::markReminded(const ReminderKind& kind, const QString& lineId, const QString& sent) {
  db_.exec(QStringLiteral("update zy_xfclient set %1=? where fid=?").arg(QLatin1String(kind.flagColumn)),
           {sent, lineId});
}

QString LineItems::customersOfHistory(const QString& addOn, const QDateTime& from, const QDateTime& to) {
  const Dialect& d = db_.dialect();
  return db_.value(QStringLiteral("select sum(%1 * %2) from zy_xfclienthis a "
                                  "inner join zy_sp b on a.fspid = b.fspid "
                                  "where b.ffjfw = ? and a.fddtime >= ? and a.fddtime <= ?")
                       .arg(d.decimalNumber(QStringLiteral("a.fcount")), d.decimalNumber(QStringLiteral("b.fzsdw"))),
                   {addOn, from, to});
}

}  // namespace store
