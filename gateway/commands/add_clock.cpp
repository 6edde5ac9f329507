/*
 * Extends a technician's running service by closing its current line and appending a new one that
 * begins where that line was planned to end. The lookups build on each other: card to technician,
 * room code to bill, both to the head line, and that to the item's terms. Each refusal and the
 * question about a waiting room return before the first write, so they leave the database as it
 * was. The new line, the closed head line, the technician's state and the announcement are then
 * written in that order.
 */
#include "gateway/commands/add_clock.h"

#include <cmath>
#include <stdexcept>

#include "gateway/commands/shared_lookups.h"
#include "gateway/commands/value_rules.h"
#include "gateway/core/reply.h"
#include "store/tables/bills.h"
#include "store/tables/items.h"
#include "store/tables/line_items.h"
#include "store/tables/rotation_requests.h"
#include "store/tables/technicians.h"
#include "store/vocabulary/announcements.h"
#include "store/vocabulary/bills.h"
#include "store/vocabulary/flags.h"
#include "store/vocabulary/technicians.h"

namespace gateway {

namespace {

// fjztimelong × count minutes as whole seconds; a fraction of a second is not a length the lines can hold.
qint64 addedSeconds(const QString& minutesPerUnit, const QString& count) {
  // 45 minutes times 0.5 units gives 1350 seconds. 1 minute times 0.33 gives 19.8, which
  // toLongLong does not accept, so the function throws instead of rounding.
  const QString seconds = decimalText(decimalNumber(minutesPerUnit) * decimalNumber(count) * 60);
  bool ok = false;
  const qint64 s = seconds.toLongLong(&ok);
  if (!ok) throw std::invalid_argument("added clock is not a whole number of seconds: " + seconds.toStdString());
  return s;
}

}  // namespace

QString addClock(Context& ctx, const QString& employeeCard, const QString& count, const QString& itemCode,
                 const QString& confirmation, const QString& roomCode) {
  store::Db& db = ctx.db;
  if (!ctx.settings.addClockInRoom) return refused(QStringLiteral("不能在房间内加钟，加点失败"));

  const std::optional<store::Technician> techRow = store::Technicians(db).ofCard(employeeCard);
  const QString tech = techRow ? techRow->id : QString();
  if (tech.isEmpty()) return refused(QStringLiteral("技师不存在，加点失败"));
  // techRow can be dereferenced here: a missing row leaves tech empty and has already been
  // refused.
  const QString techName = techRow->name, sex = techRow->sex;
  const auto [room, bill, billState] = store::Bills(db).ofRoomCode(roomCode);
  if (room.isEmpty()) return refused(QStringLiteral("房间不存在，加点失败"));
  if (bill.isEmpty()) return refused(QStringLiteral("未开房，加钟失败"));
  if (billState == store::bill_state::kSettled) return refused(QStringLiteral("房间已结账，加钟失败"));

  store::LineItems lines(db);
  // The head is her latest service: an add-on ordered during it starts later but is no clock to extend.
  const std::optional<store::HeadLine> head = lines.latestServiceLineOf(bill, room, tech);
  if (!head) return refused(QStringLiteral("无头钟，加点失败"));
  if (head->serviceState == store::service_state::kWaiting) return refused(QStringLiteral("请先上钟后再加钟"));

  // Without an item code the service of the head line is extended; with one, the added clock may
  // be a different item.
  const QString code = itemCode.isEmpty() ? head->itemId : itemCode;
  const std::optional<store::AddedClockTerms> item = store::Items(db).addedClockTerms(code, store::flag::kNo);
  if (!item) return refused(QStringLiteral("该项目不支持加钟，加钟失败"));
  const QString itemName = item->name, price = item->price, minutes = item->minutes;
  // Empty text means that no price is set; a price of 0 is not empty and passes.
  if (price.isEmpty()) return refused(QStringLiteral("未设置加钟价格，加钟失败"));

  // Any non-empty confirmation skips the question. Until then q0 is returned and nothing is
  // stored, so the terminal has to send the command again.
  if (confirmation.isEmpty()) {
    const QString awaited = lines.latestRoomInStateElsewhere(tech, store::service_state::kWaiting, room);
    if (!awaited.isEmpty())
      return replyBody(ReplyCode::Q0, fullWidth(awaited) + QStringLiteral("房有等待上点，请确认加钟"));
  }
  if (minutes.isEmpty()) return refused(QStringLiteral("未设置项目加钟时长，加钟失败"));

  // A count of units above zero: a negative one would end the new line before it starts.
  positiveDecimal(count);
  // Time runs on from the planned end, not from now: a head line ending at 15:00 with 45 minutes
  // per unit and a count of 2 gives a new line from 15:00 to 16:30.
  const QDateTime start = store::parseDateTimeText(head->endAt);
  if (!start.isValid()) throw std::invalid_argument("head line has no planned end");
  const QDateTime end = start.addSecs(addedSeconds(minutes, count));
  const QString amount = decimalText(decimalNumber(price) * decimalNumber(count));

  // The added clock is in service from the head line's planned end.
  store::LineItem line;
  line.bill = bill;
  line.room = room;
  line.employeeId = tech;
  line.employeeName = techName;
  line.itemId = code;
  line.itemName = itemName;
  line.price = price;
  line.count = count;
  // Total equals amount, with no reduction: a price of 30 and a count of 0.5 give 15 for both.
  line.amount = line.total = amount;
  line.orderKind = store::order_kind::kAddedClock;
  line.serviceState = store::service_state::kInService;
  line.sex = sex;
  line.orderedAt = nowValue(db);
  line.startAt = db.dialect().dateTimeValue(start);
  line.endAt = db.dialect().dateTimeValue(end);
  line.bookedBy = line.orderedBy = tech;
  line.note = store::line_note::kAddedClock;
  store::LineItems(db).insert(line);
  // The head line is finished even when its planned end is still ahead; the new line, already in
  // service, carries the time on.
  lines.setServiceState(head->id, store::service_state::kFinished);
  store::Technicians(db).claim(tech, store::employee_state::kIdle);
  store::RotationAnnouncements(db).add(room + QStringLiteral("房") + tech + QStringLiteral("号加钟"), nowValue(db));
  return accepted(QStringLiteral("加钟成功"));
}

}  // namespace gateway
