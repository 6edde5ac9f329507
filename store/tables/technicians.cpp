/*
 * Reads and changes the employee rows of zy_yg, and joins them with the board views, the skill
 * lists and the line items to tell who can serve. State lives in the database alone, so each
 * method is one statement or procedure call and sees what other writers have done since the last
 * one. fstate says whether a technician can be taken, and fsdtime is his place on the big board,
 * with flztime holding the place before his last step. Most methods find an employee by fygid, but
 * the ones that rewrite board times and positions use the row's fid.
 */
#include "store/tables/technicians.h"

#include "store/db.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/technicians.h"

namespace store {

namespace {

// The name is pasted into the SQL text, since a table or view name cannot be a bound parameter.
QString viewName(BoardView view) {
  return view == BoardView::Big ? QStringLiteral("Vzy_jsld") : QStringLiteral("Vzy_jsldcount");
}

}  // namespace

// An empty department means no department filter; it does not look for employees whose fdept is
// empty.
QString Technicians::idOfCard(const QString& card, const QString& department) {
  if (department.isEmpty()) return db_.value(QStringLiteral("select fygid from zy_yg where fgkh = ?"), {card});
  return db_.value(QStringLiteral("select fygid from zy_yg where fgkh = ? and fdept = ?"), {card, department});
}

std::optional<Technician> Technicians::ofCard(const QString& card) {
  const QList<Row> r = db_.rows(QStringLiteral("select fygid, fygname, fxb from zy_yg where fgkh = ?"), {card});
  if (r.isEmpty()) return std::nullopt;
  Technician t;
  t.id = r.first().value(0);
  t.name = r.first().value(1);
  t.sex = r.first().value(2);
  return t;
}

QString Technicians::nameOf(const QString& id) {
  return db_.value(QStringLiteral("select fygname from zy_yg where fygid = ?"), {id});
}

// The id is copied from the argument and not selected, so column 0 is the name here, while in
// ofCard it is the id.
std::optional<Technician> Technicians::find(const QString& id) {
  const QList<Row> r = db_.rows(QStringLiteral("select fygname, fxb, fstate, fyy from zy_yg where fygid = ?"), {id});
  if (r.isEmpty()) return std::nullopt;
  Technician t;
  t.id = id;
  t.name = r.first().value(0);
  t.sex = r.first().value(1);
  t.state = r.first().value(2);
  t.reservedBy = r.first().value(3);
  return t;
}

// An employee of another department gives nullopt here, even though find returns him.
std::optional<Technician> Technicians::findTechnician(const QString& id) {
  const QList<Row> r = db_.rows(QStringLiteral("select fstate, fbc, fzw from zy_yg where fygid = ? and fdept = ?"),
                                {id, department::kTechnician});
  if (r.isEmpty()) return std::nullopt;
  Technician t;
  t.id = id;
  t.state = r.first().value(0);
  t.shift = r.first().value(1);
  t.label = r.first().value(2);
  return t;
}

QString Technicians::shiftOfTechnician(const QString& id) {
  return db_.value(QStringLiteral("select fbc from zy_yg where fdept = ? and fygid = ?"),
                   {department::kTechnician, id});
}

// The test of the old state and the write are one statement, so of two callers claiming from the
// idle state only the first changes a row. `from` must not be the busy state itself, or a second
// claim would match as well. A row whose fstate is NULL equals no `from` and cannot be claimed.
bool Technicians::claim(const QString& id, const QString& from, BoardPlace place) {
  QString extra;
  if (place == BoardPlace::Last)
    extra = QStringLiteral(", fsdtime = %1").arg(db_.dialect().now());
  else if (place == BoardPlace::SteppedOn)
    extra = QStringLiteral(", flztime = fsdtime, fsdtime = %1").arg(db_.dialect().now());
  // `extra` is SQL text and adds no placeholders, so the three bound values fit every place. With
  // SteppedOn at 12:30, a row with fsdtime 10:00 ends with flztime 10:00 and fsdtime 12:30.
  return db_.exec(QStringLiteral("update zy_yg set fstate = ?%1 where fygid = ? and fstate = ?").arg(extra),
                  {employee_state::kBusy, id, from}) > 0;
}

void Technicians::setState(const QString& id, const QString& state) {
  db_.exec(QStringLiteral("update zy_yg set fstate = ? where fygid = ?"), {state, id});
}

// Only the busy state is replaced, so a technician who is reserved or off duty keeps his state.
// Finished lines do not hold him back.
void Technicians::releaseUnlessServing(const QString& id) {
  db_.exec(QStringLiteral("update zy_yg set fstate = ? where fygid = ? and fstate = ? and not exists "
                          "(select fid from zy_xfclient where fygid = ? and fsdstate in (?, ?))"),
           {employee_state::kIdle, id, employee_state::kBusy, id, service_state::kInService, service_state::kWaiting});
}

QList<BoardEntry> Technicians::onBoard(BoardView view, const QString& state, const QString& room, const QString& item,
                                       const QString& sex, int n, const QString& except) {
  const Dialect& d = db_.dialect();
  // "not exists" rather than "not in": a null fygid in zy_hjs must not empty the whole board. Grouped:
  // a skill listed twice would list the technician twice.
  const QString order = view == BoardView::Big ? QStringLiteral("fsdtime") : QStringLiteral("flzs, fxh");
  // selectFirst gets the query without its leading "select", because the row limit is written
  // differently in each dialect. The order columns are also in the group by, as SQL requires of a
  // grouped query that sorts by them.
  const QString sql = d.selectFirst(
      n, QStringLiteral("fygid, fygname, fstate from %1 v where fksdtype = ? and fxb = ? and fstate = ? "
                        "and fygid <> ? "
                        "and not exists (select 1 from zy_hjs h where h.froomname = ? and h.fygid = v.fygid) "
                        "group by fygid, fygname, fstate, %2 order by %2")
             .arg(viewName(view), order));
  QList<BoardEntry> entries;
  // The values follow the order of the placeholders, which differs from the order of the
  // arguments. A null `except` is replaced by an empty text, since fygid <> NULL is true for no
  // row and would empty the board.
  for (const Row& r : db_.rows(sql, {item, sex, state, except.isNull() ? kEmptyText : except, room}))
    entries.append({r.value(0), r.value(1), r.value(2)});
  return entries;
}

// Counts rows without grouping, so a technician the view lists twice for the item counts twice
// here but appears once in onBoard.
qint64 Technicians::countOnBoard(BoardView view, const QString& item, const QString& sex) {
  return db_
      .value(QStringLiteral("select count(*) from %1 where fksdtype = ? and fxb = ?").arg(viewName(view)), {item, sex})
      .toLongLong();
}

// Leaves fstate alone, unlike claim. Different offsets keep technicians stepped at the same moment
// in order: at 12:00:00, offsets 0 and 5 give 12:00:00 and 12:00:05.
void Technicians::stepOnBoard(const QString& id, int offsetSeconds) {
  db_.exec(QStringLiteral("update zy_yg set flztime = fsdtime, fsdtime = %1 where fygid = ?")
               .arg(db_.dialect().addSeconds(db_.dialect().now(), QString::number(offsetSeconds))),
           {id});
}

// Goes back one step only, as flztime holds a single earlier place. After steps at 11:00 and 12:00
// it brings back 11:00, and a repeated call changes nothing more.
void Technicians::restoreBoardPlace(const QString& id) {
  db_.exec(QStringLiteral("update zy_yg set fsdtime = flztime where fygid = ?"), {id});
}

// idleRankings and rankingsOfShift read flzcount as stored, so run this first when they need
// current turns.
void Technicians::countRotationTurns() { db_.execProcedure(QStringLiteral("jslzcount")); }

QList<Technician> Technicians::idleByWaitingTime(int n) {
  QList<Technician> out;
  for (const Row& r :
       db_.rows(db_.dialect().selectFirst(
                    n, QStringLiteral("fygid, fxb, fzw from zy_yg where fdept = ? and fstate = ? order by fsdtime")),
                {department::kTechnician, employee_state::kIdle})) {
    Technician t;
    t.id = r.value(0);
    t.sex = r.value(1);
    t.label = r.value(2);
    out.append(t);
  }
  return out;
}

QList<Ranking> Technicians::idleRankings() {
  QList<Ranking> out;
  for (const Row& r :
       db_.rows(QStringLiteral("select fygid, fxb, fzw, flzcount, fjl, fxh from zy_yg where fdept = ? and fstate = ?"),
                {department::kTechnician, employee_state::kIdle})) {
    Ranking k;
    k.id = r.value(0);
    k.sex = r.value(1);
    k.label = r.value(2);
    k.turns = r.value(3);
    k.adjustment = r.value(4);
    k.position = r.value(5);
    out.append(k);
  }
  return out;
}

QList<LabelCount> Technicians::idleCountsByLabelAndSex() {
  QList<LabelCount> out;
  for (const Row& r : db_.rows(QStringLiteral("select fzw, fxb, count(fid) as fcount from zy_yg where fstate = ? and "
                                              "fdept = ? group by fzw, fxb order by fzw"),
                               {employee_state::kIdle, department::kTechnician}))
    out.append({r.value(0), r.value(1), r.value(2)});
  return out;
}

// The sex is left empty because the rows are grouped by label alone; without an order by, the
// labels come in no fixed order.
QList<LabelCount> Technicians::offDutyCountsByLabel() {
  QList<LabelCount> out;
  for (const Row& r :
       db_.rows(QStringLiteral("select fzw, count(fid) as fcount from zy_yg where fstate = ? and fdept = ? "
                               "group by fzw"),
                {employee_state::kOffDuty, department::kTechnician}))
    out.append({r.value(0), QString(), r.value(1)});
  return out;
}

void Technicians::setDutyOfAll(const QString& duty) { db_.exec(QStringLiteral("update zy_yg set fdb = ?"), {duty}); }

// fstate is both target and condition, so `to` is bound before `from`. Chained calls carry rows
// along: A to B followed by B to C also takes the former A rows to C.
void Technicians::setStateOfShiftOnDuty(const QString& shift, const QString& from, const QString& to) {
  db_.exec(QStringLiteral("update zy_yg set fstate = ? where fstate = ? and fbc = ? and fdb = ?"),
           {to, from, shift, duty::kOnDuty});
}

// Once moved, these employees cannot be told from those already in `to`. To swap X and Y, call
// listShiftForSwap(X), then moveShift(Y, X), then setShiftOfSwapList(Y): the list still knows who
// was in X.
void Technicians::moveShift(const QString& from, const QString& to) {
  db_.exec(QStringLiteral("update zy_yg set fbc = ? where fbc = ?"), {to, from});
}

void Technicians::setShiftOfSwapList(const QString& shift) {
  db_.exec(QStringLiteral("update zy_yg set fbc = ? where fygid in (select fygid from zy_jspb)"), {shift});
}

void Technicians::resetAdjustments() { db_.exec(QStringLiteral("update zy_yg set fjl = 0")); }

QString Technicians::latestBoardTimeOfShift(const QString& shift) {
  return db_.value(QStringLiteral("select max(fsdtime) from zy_yg where fdept = ? and fbc = ?"),
                   {department::kTechnician, shift});
}

// Returns fid, the key setBoardTime takes; passing a fygid there would compile but address the
// wrong column.
QStringList Technicians::rowsOfShiftByBoardTime(const QString& shift) {
  QStringList out;
  for (const Row& r : db_.rows(QStringLiteral("select fid from zy_yg where fdept = ? and fbc = ? order by fsdtime"),
                               {department::kTechnician, shift}))
    out.append(r.value(0));
  return out;
}

void Technicians::setBoardTime(const QString& rowId, const QDateTime& at) {
  db_.exec(QStringLiteral("update zy_yg set fsdtime = ? where fid = ?"), {db_.dialect().dateTimeValue(at), rowId});
}

// The SQL condition and its parameter are added under the same test, so placeholders and values
// stay equal in number. The entries carry rowId for setPosition and leave id, sex and label empty.
QList<Ranking> Technicians::rankingsOfShift(const QString& shift) {
  const QString sql = QStringLiteral("select fid, flzcount, fjl, fxh from zy_yg where fdept = ?") +
                      (shift.isEmpty() ? QString() : QStringLiteral(" and fbc = ?")) + QStringLiteral(" order by fid");
  QVariantList params{department::kTechnician};
  if (!shift.isEmpty()) params << shift;
  QList<Ranking> out;
  for (const Row& r : db_.rows(sql, params)) {
    Ranking k;
    k.rowId = r.value(0);
    k.turns = r.value(1);
    k.adjustment = r.value(2);
    k.position = r.value(3);
    out.append(k);
  }
  return out;
}

void Technicians::setPosition(const QString& rowId, const QString& position) {
  db_.exec(QStringLiteral("update zy_yg set fxh = ? where fid = ?"), {position, rowId});
}

// Yields one entry per matching line, not per technician. The sex is compared with the line's
// fsex, not the employee's fxb. Ends already past are not filtered out, so they come first.
QStringList Technicians::minutesToEndsOfFreeingTechnicians(int n, const QString& itemName, const QString& sex,
                                                           const QString& serving, const QString& waiting,
                                                           const QString& department, const QString& excluded1,
                                                           const QString& excluded2) {
  const Dialect& d = db_.dialect();
  return firstColumn(db_.rows(
      d.selectFirst(
          n, QStringLiteral("%1 from zy_xfclient x where x.fsdstate = ? and x.fsex = ? "
                            "and x.fygid in (select fygid from zy_jssdtype where fksdtype = ?) "
                            "and not exists (select 1 from zy_xfclient w where w.fygid = x.fygid and w.fsdstate = ?) "
                            "and exists (select 1 from zy_yg y where y.fygid = x.fygid and y.fdept = ? "
                            "and coalesce(y.fstate, '') not in (?, ?)) "
                            "order by x.fedatetime")
                 .arg(d.minutesBetween(d.now(), QStringLiteral("x.fedatetime")))),
      {serving, sex, itemName, waiting, department, excluded1, excluded2}));
}

// A busy technician still counts, as neither his state nor a line in service excludes him. The
// coalesce keeps employees with a NULL fstate, for whom "not in" would otherwise never be true. If
// the item lists 3, 3, 5 and 8 of the right sex, 5 is on leave and 8 has a waiting line, the
// result is 1.
qint64 Technicians::countFreeWithSkill(const QString& itemName, const QString& sex) {
  return db_
      .value(QStringLiteral("select count(distinct j.fygid) from zy_jssdtype j where j.fksdtype = ? "
                            "and exists (select 1 from zy_yg y where y.fygid = j.fygid and y.fxb = ? "
                            "and coalesce(y.fstate, '') not in (?, ?, ?, ?)) "
                            "and not exists (select 1 from zy_xfclient x where x.fygid = j.fygid and x.fsdstate = ?)"),
             {itemName, sex, employee_state::kOnLeave, employee_state::kOffDuty, employee_state::kReserved,
              employee_state::kCircled, service_state::kWaiting})
      .toLongLong();
}

// Must run before moveShift changes fbc. It only adds rows, so setShiftOfSwapList also moves
// anyone already on the list.
void Technicians::listShiftForSwap(const QString& shift) {
  db_.exec(
      QStringLiteral("insert into zy_jspb (fygid, fygname, fpb) select fygid, fygname, fbc from zy_yg where fbc = ?"),
      {shift});
}

}  // namespace store
