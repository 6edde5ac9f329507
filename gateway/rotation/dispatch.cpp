/*
 * Answers one dispatch request: it checks card, room, bill, item and technician in turn, fills one
 * TechnicianLine, then lets a Dispatch choose the path. A confirmed request goes straight to
 * confirmed(); otherwise the mode and the technician's state decide in byMode(). A path that
 * dispatches goes through write() and then marks the technician busy; the other paths only return
 * a reply.
 */
#include "gateway/rotation/dispatch.h"

#include "gateway/commands/command_support.h"
#include "gateway/core/reply.h"
#include "gateway/rotation/rotation_words.h"
#include "gateway/rotation/technician_call.h"
#include "gateway/rotation/technician_line.h"
#include "store/db.h"

namespace {

const QString kConfirmed = QStringLiteral("q");

// One request that has passed the checks. The line is filled before any path runs, all but its
// order kind, which each path hands to write().
struct Dispatch {
  Context& ctx;
  TechnicianLine line;
  QString roomCode;

  Db& db() { return ctx.db; }

  // The line item and the technician call, with the call's text for the path taken.
  void write(const QString& order, const QString& callText) {
    // The order kind goes into a copy, so the shared line stays as it was filled.
    TechnicianLine l = line;
    l.order = order;
    writeTechnicianLine(db(), l);
    writeTechnicianCall(db(), {l.room, l.technician, l.name, l.item, callText, l.orderedAt});
  }
  // Technician 12, item A and room 301 give "12号,A,301房,点钟".
  QString namedCallText() const {
    return line.technician + QStringLiteral("号,") + line.item + QStringLiteral(",") + line.room + QStringLiteral("房,点钟");
  }
  // Changes the state alone; fsdtime keeps its value, unlike in mode 1, which stamps it as well.
  void setBusy() {
    db().exec(QStringLiteral("update zy_yg set fstate = ? where fygid = ?"), {words::kBusy, line.technician});
  }
  // Removes every reservation row of the technician, whichever room it was for.
  void dropReservations() { db().exec(QStringLiteral("delete from zy_yyxx where fygid = ?"), {line.technician}); }

  QString confirmed();
  QString busyQuestion();
  QString byMode(const QString& mode, const QString& state, const QString& reserver);
};

// Dispatches whatever the technician's state and the mode. The look-up of his present room comes
// before write(), so it cannot find the line this request adds.
QString Dispatch::confirmed() {
  // Tell the room the technician is in (serving, else waiting to start) that another room wants him.
  QString where = db().value(QStringLiteral("select froomname from zy_xfclient where fygid = ? and fsdstate = ?"),
                             {line.technician, words::kInService});
  if (where.isEmpty())
    where = db().value(QStringLiteral("select froomname from zy_xfclient where fygid = ? and fsdstate = ?"),
                       {line.technician, words::kWaitingToStart});
  if (!where.isEmpty()) {
    // The line item holds the room's name but the command needs its code. For technician 12 in
    // room code 05, wanted in 08, the text is 05#31#1#12#08#.
    const QString whereCode = db().value(QStringLiteral("select fh from zy_room where froomname = ?"), {where});
    db().exec(QStringLiteral("insert into zy_yycmd (fh, fcmd, fdatetime, flage) values (?, ?, ?, ?)"),
              {whereCode, whereCode + QStringLiteral("#31#1#") + line.technician + QLatin1Char('#') + roomCode + QLatin1Char('#'),
               db().dialect().dateTimeValue(line.orderedAt), words::kNo});
  }
  write(words::kRequestedOrder, namedCallText());
  setBusy();
  dropReservations();
  return accepted(QStringLiteral("点钟成功"));
}

// Writes nothing: it builds a question from the room he serves, with the minutes from now to
// fedatetime, and the number of rooms waiting for him. A part with no matching line item is left
// out.
QString Dispatch::busyQuestion() {
  const Dialect& d = db().dialect();
  QString question;
  const QList<Row> serving = db().rows(
      QStringLiteral("select froomname, %1 from zy_xfclient where fygid = ? and fsdstate = ?")
          .arg(d.minutesBetween(d.now(), QStringLiteral("fedatetime"))),
      {line.technician, words::kInService});
  if (!serving.isEmpty())
    question += QStringLiteral("技师") + fullWidth(serving.first().value(0)) + QStringLiteral("房上点") +
                fullWidth(serving.first().value(1)) + QStringLiteral("分钟下钟");
  const qint64 waiting = wholeNumber(db().value(
      QStringLiteral("select count(*) from zy_xfclient where fygid = ? and fsdstate = ?"),
      {line.technician, words::kWaitingToStart}));
  if (waiting > 0)
    question += QStringLiteral("，还有") + fullWidth(QString::number(waiting)) + QStringLiteral("个房在等待");
  return replyBody(ReplyCode::Q0, question + QStringLiteral("，是否派工"));
}

// Returns an empty string for an unknown mode, and in mode 0 for an unlisted state; nothing is
// written then.
QString Dispatch::byMode(const QString& mode, const QString& state, const QString& reserver) {
  const bool available = state == words::kIdle || state == words::kReserved;
  // Mode 0 dispatches at once only when the technician is idle. The other listed states answer
  // with a Q0 question, and a request that comes back with kConfirmed is carried out by
  // confirmed().
  if (mode == QLatin1String("0")) {
    if (state == words::kBusy) return busyQuestion();
    if (state == words::kOnLeave || state == words::kCircled || state == words::kOffDuty)
      return replyBody(ReplyCode::Q0, QStringLiteral("技师为") + state + QStringLiteral("状态，是否继续派工"));
    if (state == words::kReserved)
      return replyBody(ReplyCode::Q0, QStringLiteral("技师被") + fullWidth(reserver) + QStringLiteral("预约是否继续派工"));
    if (state == words::kIdle) {
      write(words::kRequestedOrder, namedCallText());
      setBusy();
      return accepted(QStringLiteral("点钟成功。"));
    }
    return {};
  }
  if (mode == QLatin1String("1")) {
    // The refusal comes before the first write, so a technician neither idle nor reserved leaves
    // the tables unchanged.
    if (!available) return refused(QStringLiteral("技师为") + state + QStringLiteral("状态，跳牌派工失败"));
    write(words::kRotationOrder,
          line.technician + QStringLiteral("号") + line.item + QStringLiteral(",跳牌轮钟,") + line.room + QStringLiteral("房"));
    // The board time moves to the database's present time together with the state; this is the
    // only path here that touches fsdtime.
    db().exec(QStringLiteral("update zy_yg set fstate = ?, fsdtime = %1 where fygid = ?").arg(db().dialect().now()),
              {words::kBusy, line.technician});
    // A reserved technician is accepted in this mode, so his reservations must go once he is
    // taken.
    dropReservations();
    return accepted(QStringLiteral("跳牌点钟成功"));
  }
  if (mode == QLatin1String("2")) return info(QStringLiteral("留牌功能未启用"));
  if (mode == QLatin1String("3")) {
    if (!available) return refused(QStringLiteral("技师为") + state + QStringLiteral("状态，CALL钟失败"));
    write(words::kCalledOrder,
          line.technician + QStringLiteral("号") + line.item + QStringLiteral(",CALL钟,") + line.room + QStringLiteral("房"));
    setBusy();
    dropReservations();
    return accepted(QStringLiteral("CALL钟成功"));
  }
  return {};
}

}  // namespace

// The first check that fails gives the reply, and all of them run before anything is written.
QString dispatchTechnician(Context& ctx, const QString& employeeCard, const QString& technician,
                           const QString& itemCode, const QString& confirmation, const QString& mode,
                           const QString& roomCode) {
  Db& db = ctx.db;
  const QString user = db.value(QStringLiteral("select fuser from zy_login where fgkh = ?"), {employeeCard});
  if (user.isEmpty()) return refused(QStringLiteral("权限卡不存在，派工失败"));
  const QString roomName = roomNameOf(db, roomCode);
  // An unknown room gets an empty bill without a query, so it shares the refusal of a room with no
  // open bill.
  const QString bill = roomName.isEmpty() ? QString() : openBillOf(db, roomName);
  if (bill.isEmpty()) return refused(QStringLiteral("未开房，派工失败"));
  if (billSettled(db, bill)) return refused(QStringLiteral("房间已结账，派工失败"));
  if (!db.exists(QStringLiteral("select fspid from zy_sp where fspid = ? and ffjfw = ?"), {itemCode, words::kNo}))
    return refused(QStringLiteral("该项目不支持派工，派工失败"));
  const QString name = db.value(QStringLiteral("select fygname from zy_yg where fygid = ?"), {technician});
  if (name.isEmpty()) return refused(QStringLiteral("技师不存在，派工失败"));
  // A technician already on this bill in this room is turned away; more service for him goes
  // through the add-time operation.
  if (db.exists(QStringLiteral("select fid from zy_xfclient where fxfdid = ? and froomname = ? and fygid = ?"),
                {bill, roomName, technician}))
    return refused(QStringLiteral("技师已经有头钟，添加服务请加钟操作"));
  const QString item = db.value(QStringLiteral("select fspname from zy_sp where fspid = ?"), {itemCode});
  // Skills are matched by the item's name, not its code, so the name has to be read first.
  if (!db.exists(QStringLiteral("select fygid from zy_jssdtype where fygid = ? and fksdtype = ?"), {technician, item}))
    return refused(QStringLiteral("技师不能上该项目，派工失败"));

  Dispatch d{ctx, {}, roomCode};
  d.line.bill = bill;
  d.line.technician = technician;
  d.line.name = name;
  d.line.room = roomName;
  d.line.itemCode = itemCode;
  d.line.item = item;
  d.line.price = db.value(QStringLiteral("select fdzjg from zy_sp where fspid = ?"), {itemCode});
  d.line.sex = db.value(QStringLiteral("select fxb from zy_yg where fygid = ?"), {technician});
  // Read once, so the line item, the call and a queued room command carry the same time.
  d.line.orderedAt = ctx.clock.now();
  d.line.user = user;

  // Must come before the mode is looked at, or a confirmed request would be asked the same
  // question again.
  if (confirmation == kConfirmed) return d.confirmed();
  const QString state = db.value(QStringLiteral("select fstate from zy_yg where fygid = ?"), {technician});
  const QString reserver = db.value(QStringLiteral("select fyy from zy_yg where fygid = ?"), {technician});
  return d.byMode(mode, state, reserver);
}
