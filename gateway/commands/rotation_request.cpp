#include "gateway/commands/rotation_request.h"

#include <stdexcept>

#include "gateway/commands/assignment_target.h"
#include "gateway/commands/shared_lookups.h"
#include "gateway/commands/shortage.h"
#include "gateway/commands/value_rules.h"
#include "gateway/core/reply.h"
#include "gateway/rotation/board.h"
#include "store/db.h"
#include "store/tables/codes.h"
#include "store/tables/items.h"
#include "store/tables/line_items.h"
#include "store/tables/rotation_requests.h"
#include "store/tables/technician_calls.h"
#include "store/tables/technicians.h"
#include "store/vocabulary/announcements.h"
#include "store/vocabulary/flags.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/technicians.h"

namespace gateway {

namespace {

constexpr qint64 kMostTechnicians = 10;

struct RequestedItem {
  QString code, name, type;
  store::ServiceItem service;  // its service row as the target check read it
  QString autoRotation;        // zy_dm.fautolz
  // What the shortage note needs of it, without reading it again.
  store::ItemKind kind() const { return {service.type, service.name}; }
};

// A count of technicians as the terminal sent it; a negative count would slip past the limit of ten.
qint64 technicianCount(const QString& text) {
  const qint64 n = wholeNumber(text);
  if (n < 0) throw std::invalid_argument("negative technician count: " + text.toStdString());
  return n;
}

// Picks up to n technicians of the sex and writes a waiting line for each one lacking; returns the shortfall.
// base is the line as every technician of the request gets it; now is the local time on every row.
qint64 rotateSex(Context& ctx, Board board, const store::LineItem& base, const QDateTime& now, const QString& sexAsked,
                 qint64 n) {
  store::Db& db = ctx.db;
  if (n <= 0) return 0;  // nobody asked: no board is counted or read
  if (board == Board::FixedPosition) store::Technicians(db).countRotationTurns();
  const QList<BoardPick> picks = takeFromBoard(db, board, base.room, base.itemName, sexAsked, int(n));
  const qint64 shortfall = n - picks.size();
  store::LineItem line = base;
  line.sex = sexAsked;
  for (qint64 i = 0; i < shortfall; ++i) store::LineItems(db).insert(line);
  int offset = 0;
  // The dispatcher runs the whole command as one transaction; each rotation step is one statement.
  for (const BoardPick& t : picks) {
    store::TechnicianCalls(db).add(
        {base.room, t.id, t.name, base.itemName,
         t.id + QStringLiteral("号,") + base.itemName + QStringLiteral(",") + base.room + QStringLiteral("房,轮钟"),
         now});
    store::LineItem assigned = line;
    assigned.employeeId = t.id;
    assigned.employeeName = t.name;
    store::LineItems(db).insert(assigned);
    store::Technicians(db).stepOnBoard(t.id, offset++);
  }
  return shortfall;
}

QString immediateRotation(Context& ctx, const RequestedItem& item, const store::LineItem& base,
                          const QString& femaleCount, const QString& maleCount) {
  store::Db& db = ctx.db;
  const qint64 female = technicianCount(femaleCount);
  const qint64 male = technicianCount(maleCount);
  if (female + male > kMostTechnicians) return refused(QStringLiteral("男女技师一起最多只能轮十位，轮钟失败"));
  // With no board in force the pick fails, when there is one to make.
  const Board board = ctx.settings.board;

  store::LineItem priced = base;
  // The service item's own price, even when empty: a goods row of the same code is no rotation price.
  priced.price = priced.amount = priced.total = item.service.price;
  const QDateTime now = ctx.clock.now();
  priced.orderedAt = db.dialect().dateTimeValue(now);
  const qint64 maleShort = rotateSex(ctx, board, priced, now, store::sex::kMale, male);
  const qint64 femaleShort = rotateSex(ctx, board, priced, now, store::sex::kFemale, female);

  QString text = QStringLiteral("已轮出女") + fullWidth(femaleCount) + QStringLiteral("人，男") + fullWidth(maleCount) +
                 QStringLiteral("人");
  if (maleShort > 0) text += QStringLiteral("，男缺") + fullWidth(QString::number(maleShort)) + QStringLiteral("人");
  if (femaleShort > 0)
    text += QStringLiteral("，女缺") + fullWidth(QString::number(femaleShort)) + QStringLiteral("人");
  if (maleShort > 0 || femaleShort > 0)
    text += fullWidth(shortageNote(db, board, QString::number(maleShort), QString::number(femaleShort),
                                   item.autoRotation, item.kind()));
  return accepted(text);
}

// Technicians of the sex still owed to unconfirmed requests for items of the type; "" when the
// request asks none of that sex.
QString owedTo(store::Db& db, const QString& asked, const QString& sexAsked, const QString& type) {
  if (asked == QLatin1String("0")) return {};
  return store::RotationRequests(db).owed(sexAsked, type);
}

QString queuedRotation(Context& ctx, const RequestedItem& item, const QString& bill, const QString& user,
                       const QString& femaleCount, const QString& maleCount, const QString& roomName) {
  store::Db& db = ctx.db;
  // The counts are stored for the front desk and summed later: only whole numbers go in (an empty
  // one is none), as the immediate rotation takes them.
  for (const QString& count : {femaleCount, maleCount})
    if (!count.isEmpty()) technicianCount(count);
  const QString maleOwed = owedTo(db, maleCount, store::sex::kMale, item.type);
  const QString femaleOwed = owedTo(db, femaleCount, store::sex::kFemale, item.type);
  const QString note = shortageNote(db, ctx.settings.board, maleOwed, femaleOwed, item.autoRotation, item.kind());
  auto stored = [](const QString& count) { return count.isEmpty() ? QStringLiteral("0") : count; };
  const QDateTime now = db.dialect().dateTimeValue(ctx.clock.now());
  store::RotationRequests(db).add(
      {roomName, bill, item.code, item.name, stored(femaleCount), stored(maleCount), now, user});
  store::RotationAnnouncements(db).add(roomName + QStringLiteral("房有轮钟请求"), now);
  return accepted(QStringLiteral("轮钟请求发送成功") + fullWidth(note));
}

}  // namespace

QString rotationRequest(Context& ctx, const QString& employeeCard, const QString& femaleCount, const QString& maleCount,
                        const QString& itemCode, const QString& roomCode) {
  store::Db& db = ctx.db;
  AssignmentTarget target;
  const QString refusal = checkAssignmentTarget(db, employeeCard, roomCode, itemCode, QStringLiteral("轮单"), &target);
  if (!refusal.isEmpty()) return refusal;
  const QString &user = target.user, &roomName = target.roomName, &bill = target.bill;

  RequestedItem item;
  item.code = itemCode;
  item.service = target.item;
  // The service row's name, else the goods' (as itemName looks them up).
  item.name = item.service.name.isEmpty() ? itemName(db, itemCode) : item.service.name;
  item.type = item.service.type;
  item.autoRotation = store::Codes(db).autoRotation();
  if (item.autoRotation == store::flag::kNo)
    return queuedRotation(ctx, item, bill, user, femaleCount, maleCount, roomName);

  store::LineItem base;
  base.bill = bill;
  base.room = roomName;
  base.itemId = itemCode;
  base.itemName = item.name;
  base.orderKind = store::order_kind::kRotation;
  base.serviceState = store::service_state::kWaiting;
  base.bookedBy = base.orderedBy = user;
  return immediateRotation(ctx, item, base, femaleCount, maleCount);
}

}  // namespace gateway
