/*
 * Puts a named technician on a room's bill as a waiting line item and announces the call. The
 * entry function at the end runs the checks, fills one line item and then either takes the
 * technician outright, when the request is confirmed, or answers by mode and by the state he was
 * read in. On the second path he is claimed before anything is written, and the claim succeeds
 * only while his state is still the one read. A lost claim leads to one fresh read and a new
 * answer; a second loss ends in an exception.
 */
#include "gateway/commands/dispatch.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "gateway/commands/assignment_target.h"
#include "gateway/commands/shared_lookups.h"
#include "gateway/commands/value_rules.h"
#include "gateway/core/reply.h"
#include "gateway/rotation/claim.h"
#include "store/db.h"
#include "store/tables/items.h"
#include "store/tables/line_items.h"
#include "store/tables/reservations.h"
#include "store/tables/rooms.h"
#include "store/tables/skills.h"
#include "store/tables/technician_calls.h"
#include "store/tables/technicians.h"
#include "store/tables/terminal_commands.h"
#include "store/vocabulary/announcements.h"
#include "store/vocabulary/flags.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/technicians.h"

namespace gateway {

namespace {

// Value of the confirmation field that skips the questions; any other text leads to the answer by
// mode.
const QString kConfirmed = QStringLiteral("q");

// Working data of one request, alive for one call of dispatchTechnician. It is an aggregate filled
// by position there, so the order of its fields must match that initialiser.
struct Dispatch {
  Context& ctx;
  store::LineItem line;
  QDateTime now;
  QString roomCode;
  bool stateReadAgain;  // his state was read a second time after a lost claim

  store::Db& db() { return ctx.db; }
  const QString& technician() const { return line.employeeId; }

  // The line item and the technician call, with the call's text for the path taken.
  void write(const QString& order, const QString& callText) {
    // Works on a copy, so the prepared line stays without an order kind and the path taken
    // supplies it.
    store::LineItem l = line;
    l.orderKind = order;
    store::LineItems(db()).insert(l);
    store::TechnicianCalls(db()).add({l.room, l.employeeId, l.employeeName, l.itemName, callText, now});
  }
  QString namedCallText() const {
    // Technician 12, item X and room 301 give "12号,X,301房,点钟".
    return technician() + QStringLiteral("号,") + line.itemName + QStringLiteral(",") + line.room +
           QStringLiteral("房,点钟");
  }
  // The confirmed dispatch takes him whatever his state.
  void setBusy() { store::Technicians(db()).setState(technician(), store::employee_state::kBusy); }
  // Takes him only in the state he was read in; false when another writer changed it since.
  bool claim(const QString& state, store::BoardPlace place = store::BoardPlace::Kept) {
    return store::Technicians(db()).claim(technician(), state, place);
  }
  void dropReservations() { store::Reservations(db()).dropOfTechnician(technician()); }

  QString confirmed();
  QString busyQuestion();
  QString byCurrentState(const QString& mode);
  QString byState(const QString& mode, const std::optional<store::Technician>& t);
  QString changedMeanwhile(const QString& mode);
  QString byMode(const QString& mode, const QString& state, const QString& reserver);
};

// Answers by the technician's state as it reads now; once more when he changed before he was taken.
QString Dispatch::byCurrentState(const QString& mode) {
  // Reads him afresh, since the copy held by the caller is the one that has just proved out of
  // date.
  return byState(mode, store::Technicians(db()).find(technician()));
}

// Answers by the state he was read in.
QString Dispatch::byState(const QString& mode, const std::optional<store::Technician>& t) {
  // Runs between the read of the state and the claim, on the second attempt too.
  beforeClaim();
  // A technician who is no longer found counts as having an empty state, which modes "1" and "3"
  // refuse and mode "0" answers with an empty body.
  return byMode(mode, t ? t->state : QString(), t ? t->reservedBy : QString());
}

// Another writer changed him between the read and the claim: the answer follows his new state.
QString Dispatch::changedMeanwhile(const QString& mode) {
  // exchange sets the flag and returns its old value: the first lost claim sees false and reads
  // again, the second sees true and throws. This keeps the two functions from calling each other
  // without end.
  if (std::exchange(stateReadAgain, true)) throw std::runtime_error("the technician's state keeps changing");
  return byCurrentState(mode);
}

// Takes him without a claim, so a state change by another writer does not stop it.
QString Dispatch::confirmed() {
  // Tell the room the technician is in (serving, else waiting to start) that another room wants him.
  store::LineItems lines(db());
  // Has to be looked up before write() below: that adds a waiting line for the new room, which
  // could otherwise be found here as the room he is in.
  QString where = lines.roomInState(technician(), store::service_state::kInService);
  if (where.isEmpty()) where = lines.roomInState(technician(), store::service_state::kWaiting);
  if (!where.isEmpty()) {
    const QString whereCode = store::Rooms(db()).codeOf(where);
    // With room code 05 for where he is, technician 12 and new room code 08, the queued text is
    // "05#31#1#12#08#".
    store::TerminalCommands(db()).queue(
        whereCode, whereCode + QStringLiteral("#31#1#") + technician() + QLatin1Char('#') + roomCode + QLatin1Char('#'),
        line.orderedAt);
  }
  // The mode plays no part here: a confirmed request is stored as a requested call even if it came
  // with another mode.
  write(store::order_kind::kRequested, namedCallText());
  setBusy();
  dropReservations();
  return accepted(QStringLiteral("点钟成功"));
}

// Builds the question from his lines and writes nothing. Serving in 301 with 20 minutes left and
// two rooms waiting, it reads: in 301, done in 20 minutes, two more rooms waiting, dispatch
// anyway?
QString Dispatch::busyQuestion() {
  store::LineItems lines(db());
  QString question;
  const QList<store::ServiceInProgress> serving = lines.servicesInState(technician(), store::service_state::kInService);
  if (!serving.isEmpty())
    question += QStringLiteral("技师") + fullWidth(serving.first().room) + QStringLiteral("房上点") +
                fullWidth(serving.first().minutesLeft) + QStringLiteral("分钟下钟");
  // The count arrives as text; anything but a whole number throws instead of passing for zero.
  const qint64 waiting = wholeNumber(lines.countInState(technician(), store::service_state::kWaiting));
  if (waiting > 0)
    question += QStringLiteral("，还有") + fullWidth(QString::number(waiting)) + QStringLiteral("个房在等待");
  return replyBody(ReplyCode::Q0, question + QStringLiteral("，是否派工"));
}

QString Dispatch::byMode(const QString& mode, const QString& state, const QString& reserver) {
  // Modes "1" and "3" take a reserved technician without asking, while mode "0" puts a question
  // first.
  const bool available = state == store::employee_state::kIdle || state == store::employee_state::kReserved;
  if (mode == QLatin1String("0")) {
    if (state == store::employee_state::kBusy) return busyQuestion();
    if (state == store::employee_state::kOnLeave || state == store::employee_state::kCircled ||
        state == store::employee_state::kOffDuty)
      return replyBody(ReplyCode::Q0, QStringLiteral("技师为") + state + QStringLiteral("状态，是否继续派工"));
    if (state == store::employee_state::kReserved)
      return replyBody(ReplyCode::Q0,
                       QStringLiteral("技师被") + fullWidth(reserver) + QStringLiteral("预约是否继续派工"));
    if (state == store::employee_state::kIdle) {
      // Claim first, write second: a lost claim then leaves no line or call behind. If he turned
      // busy in between, the second pass answers with the busy question.
      if (!claim(state)) return changedMeanwhile(mode);
      write(store::order_kind::kRequested, namedCallText());
      return accepted(QStringLiteral("点钟成功。"));
    }
    // A state none of the branches above names gets an empty body, and nothing is written.
    return {};
  }
  if (mode == QLatin1String("1")) {
    if (!available) return refused(QStringLiteral("技师为") + state + QStringLiteral("状态，跳牌派工失败"));
    // The one claim that does not keep his place on the board.
    if (!claim(state, store::BoardPlace::Last)) return changedMeanwhile(mode);
    write(store::order_kind::kRotation, technician() + QStringLiteral("号") + line.itemName +
                                            QStringLiteral(",跳牌轮钟,") + line.room + QStringLiteral("房"));
    // He may have been claimed while reserved, so the reservations on him are dropped along with
    // it.
    dropReservations();
    return accepted(QStringLiteral("跳牌点钟成功"));
  }
  // Answered whatever his state, with no claim and no write.
  if (mode == QLatin1String("2")) return info(QStringLiteral("留牌功能未启用"));
  if (mode == QLatin1String("3")) {
    if (!available) return refused(QStringLiteral("技师为") + state + QStringLiteral("状态，CALL钟失败"));
    if (!claim(state)) return changedMeanwhile(mode);
    write(store::order_kind::kCalled, technician() + QStringLiteral("号") + line.itemName + QStringLiteral(",CALL钟,") +
                                          line.room + QStringLiteral("房"));
    dropReservations();
    return accepted(QStringLiteral("CALL钟成功"));
  }
  return {};
}

}  // namespace

QString dispatchTechnician(Context& ctx, const QString& employeeCard, const QString& technician,
                           const QString& itemCode, const QString& confirmation, const QString& mode,
                           const QString& roomCode) {
  store::Db& db = ctx.db;
  AssignmentTarget target;
  // The refusal comes back as a finished reply and is returned as it stands; target is used only
  // once it is empty.
  const QString refusal = checkAssignmentTarget(db, employeeCard, roomCode, itemCode, QStringLiteral("派工"), &target);
  if (!refusal.isEmpty()) return refusal;
  const QString &user = target.user, &roomName = target.roomName, &bill = target.bill;
  // One read: his name, sex, and the state the first answer follows.
  const std::optional<store::Technician> found = store::Technicians(db).find(technician);
  // An unknown number and a technician without a name are refused alike. Past this check found
  // holds a value, which the later found->sex relies on.
  const QString name = found ? found->name : QString();
  if (name.isEmpty()) return refused(QStringLiteral("技师不存在，派工失败"));
  // This check and the skill check come before the confirmation flag is looked at, so "q" does not
  // get round them.
  if (store::LineItems(db).hasLine(bill, roomName, technician))
    return refused(QStringLiteral("技师已经有头钟，添加服务请加钟操作"));
  // The service row's name, else the goods' (as itemName looks them up).
  const QString item = target.item.name.isEmpty() ? itemName(db, itemCode) : target.item.name;
  if (!store::Skills(db).canServe(technician, item)) return refused(QStringLiteral("技师不能上该项目，派工失败"));

  // The clock is read once, so the line item and the technician call carry the same moment.
  Dispatch d{ctx, {}, ctx.clock.now(), roomCode, false};
  d.line.bill = bill;
  d.line.room = roomName;
  d.line.employeeId = technician;
  d.line.employeeName = name;
  d.line.itemId = itemCode;
  d.line.itemName = item;
  // The named-call price on every line of this command, whatever the mode.
  d.line.price = d.line.amount = d.line.total = target.item.namedCallPrice;
  d.line.serviceState = store::service_state::kWaiting;
  d.line.sex = found->sex;
  d.line.orderedAt = db.dialect().dateTimeValue(d.now);
  d.line.bookedBy = d.line.orderedBy = user;
  if (confirmation == kConfirmed) return d.confirmed();
  // The first attempt uses the state read above; the database is asked again only after a lost
  // claim.
  return d.byState(mode, found);
}

}  // namespace gateway
