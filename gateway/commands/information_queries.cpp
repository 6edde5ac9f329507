/*
 * Answers the questions a room terminal can ask about technicians, its own bill and member cards.
 * The entry function at the end picks one helper by mode; the helper reads through the store
 * classes, builds the text and wraps it as a reply. Lists are built by appending padded lines to
 * one string, with no separator between them, so the padding is what keeps short entries apart.
 * Numbers in the texts pass through fullWidth.
 */
#include "gateway/commands/information_queries.h"

#include <algorithm>

#include "gateway/commands/shared_lookups.h"
#include "gateway/commands/value_rules.h"
#include "gateway/core/reply.h"
#include "gateway/rotation/board.h"
#include "store/tables/bills.h"
#include "store/tables/line_items.h"
#include "store/tables/members.h"
#include "store/tables/technicians.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/technicians.h"

namespace gateway {

namespace {

// Counted in GBK bytes, where a full-width character takes two: 20 bytes hold ten of them.
const int kLineBytes = 20;

// Seven full-width characters make 14 bytes and get six spaces; a text already over 20 bytes is
// left as it is.
QString line(const QString& text) { return paddedLine(text, kLineBytes); }

// Combines his stored state with his line items. The lines are read only for a busy or reserved
// technician; in other states the state, shift and label are the whole answer.
QString oneTechnician(store::Db& db, const QString& id) {
  const std::optional<store::Technician> tech = store::Technicians(db).findTechnician(id);
  if (!tech) return info(QStringLiteral("没有该技师，请确定后查找"));
  const QString state = tech->state, shift = tech->shift, label = tech->label;
  if (state != store::employee_state::kBusy && state != store::employee_state::kReserved)
    return info(fullWidth(id) + QStringLiteral("号技师") + state + shift + label);

  store::LineItems lines(db);
  const QList<store::ServiceInProgress> serving = lines.servicesInState(id, store::service_state::kInService);
  QString text;
  // A reserved technician may have no service running; the text then starts with the waiting part
  // or with his shift.
  if (!serving.isEmpty())
    text = fullWidth(id) + QStringLiteral("号") + fullWidth(serving.first().room) + QStringLiteral("房上点，") +
           fullWidth(serving.first().minutesLeft) + QStringLiteral("分钟下点");
  const QString waiting = lines.countInState(id, store::service_state::kWaiting);
  const bool reserved = state == store::employee_state::kReserved;
  if (waiting != QLatin1String("0")) {
    // Names the room ordered first, while the count covers the waiting lines as a whole: with 301
    // ordered before 305, the text names 301 and a total of two.
    const QString first = lines.earliestOrderedRoomInState(id, store::service_state::kWaiting);
    text += QStringLiteral("，") + fullWidth(first) + QStringLiteral("等待，共") + fullWidth(waiting) +
            (reserved ? QStringLiteral("个房间等待，有预约") : QStringLiteral("个房间等待，")) + shift + label;
  } else {
    text += shift + label + (reserved ? QStringLiteral("有预约") : QString());
  }
  return info(text);
}

QString freeTechnicians(store::Db& db) {
  QString text;
  // One line for each pair of label and sex, ending in the count, such as three "位".
  for (const store::LabelCount& c : store::Technicians(db).idleCountsByLabelAndSex())
    text += line(c.label + c.sex + fullWidth(c.count) + QStringLiteral("位"));
  return info(text);
}

QString lackingTechnicians(store::Db& db) {
  QString text;
  // Asks about rotation orders alone. Item X, sex S and count 2 give "X缺S", the 2 and "位".
  for (const store::Shortfall& s : store::LineItems(db).shortfalls(store::order_kind::kRotation))
    text += line(s.itemName + QStringLiteral("缺") + s.sex + fullWidth(s.count) + QStringLiteral("位"));
  return info(text.isEmpty() ? QStringLiteral("不缺技师") : text);
}

QString endingSoonest(store::Db& db) {
  QString text;
  for (const store::EndingService& e :
       store::LineItems(db).endingSoonest(store::service_state::kInService, store::service_state::kWaiting)) {
    // One more read for every technician listed, to add his shift to the end of the line.
    const QString shift = store::Technicians(db).shiftOfTechnician(e.technician);
    text += line(fullWidth(e.technician) + QStringLiteral("号") + fullWidth(e.sex) + fullWidth(e.minutesLeft) +
                 QStringLiteral("分钟") + shift);
  }
  return info(text.isEmpty() ? QStringLiteral("没有技师上钟") : text);
}

// Empty or non-numeric text counts as 0, so one bad value does not stop the ranking.
double rankNumber(const QString& text) {
  bool ok = false;
  const double d = text.toDouble(&ok);
  return ok ? d : 0;
}

// Two board kinds have a ranking here: the big board goes by waiting time, the fixed-position
// board by turns. Under any other setting the list stays empty and the reply says there is no head
// technician.
QString headOfBoard(Context& ctx) {
  store::Db& db = ctx.db;
  const Board board = ctx.settings.board;
  store::Technicians technicians(db);
  QList<store::Technician> head;
  if (board == Board::Big) {
    head = technicians.idleByWaitingTime(10);
  } else if (board == Board::FixedPosition) {
    // Must come before idleRankings, so that the ranking is read after the refresh.
    technicians.countRotationTurns();
    // Ranked here: the counts are texts, and "+" on texts would join them on SQL Server.
    QList<store::Ranking> ranked = technicians.idleRankings();
    std::stable_sort(ranked.begin(), ranked.end(), [](const store::Ranking& a, const store::Ranking& b) {
      // Fewest adjusted turns first, then the lower position. Turns "3" with adjustment "-1" make
      // 2 and come before "2" with "1", which make 3. Full ties keep the order of the query, as
      // the sort is stable.
      const double ra = rankNumber(a.turns) + rankNumber(a.adjustment),
                   rb = rankNumber(b.turns) + rankNumber(b.adjustment);
      if (ra != rb) return ra < rb;
      return rankNumber(a.position) < rankNumber(b.position);
    });
    // Cut to ten after sorting, because the rows do not arrive in this order; mid also accepts a
    // shorter list. Only the three fields the lines below print are filled.
    for (const store::Ranking& r : ranked.mid(0, 10)) head.append({.id = r.id, .sex = r.sex, .label = r.label});
  }
  QString text;
  for (const store::Technician& t : head) text += line(fullWidth(t.id) + fullWidth(t.sex) + fullWidth(t.label));
  return info(text.isEmpty() ? QStringLiteral("无头牌技师") : text);
}

QString lastTechnicianOut(store::Db& db, const QString& roomCode) {
  // Line items are searched by room name, so the terminal's code is translated first.
  const QString room = roomNameOf(db, roomCode);
  if (room.isEmpty()) return refused(QStringLiteral("房间未配置正确"));
  const QString id = store::LineItems(db).latestTechnicianInState(room, store::service_state::kFinished);
  if (id.isEmpty()) return info(QStringLiteral("无最后离房技师"));
  return info(QStringLiteral("最后离房技师：") + fullWidth(id));
}

QString offDuty(store::Db& db) {
  QString text;
  for (const store::LabelCount& c : store::Technicians(db).offDutyCountsByLabel())
    text += line(c.label + fullWidth(c.count) + QStringLiteral("位"));
  // An empty list is replaced by a sentence, so the terminal does not show a blank answer.
  return info(text.isEmpty() ? QStringLiteral("无未上班技师") : text);
}

QString roomTotal(store::Db& db, const QString& roomCode) {
  const auto [room, bill, billState] = store::Bills(db).ofRoomCode(roomCode);
  if (room.isEmpty()) return info(QStringLiteral("房间未配置正确"));
  if (bill.isEmpty()) return info(QStringLiteral("该房间未开出，请到收银台查询上笔未结账消费明细"));
  // Empty, not "0", for a bill without line items; a total that is not a number throws.
  const QString total = billTotalText(db, bill);
  // The total goes out twice: in full-width form inside the sentence, and as plain text in the
  // reply's last argument.
  return replyBody(ReplyCode::F6, QStringLiteral("该房间共消费：") + fullWidth(total) + QStringLiteral("元"), {},
                   total);
}

// Shared by the phone and the card number query, which differ only in how the cards were found; a
// phone with two cards yields two lines.
QString memberBalance(const QList<store::MemberCard>& cards) {
  QString text;
  for (const store::MemberCard& c : cards)
    text += line(fullWidth(c.cardId) + QStringLiteral("号") + fullWidth(c.balance) + QStringLiteral("元"));
  return info(text.isEmpty() ? QStringLiteral("该会员卡不存在") : text);
}

}  // namespace

// The room code matters only to modes "5" and "7"; the other answers are the same from any room.
QString informationQuery(Context& ctx, const QString& value, const QString& mode, const QString& roomCode) {
  store::Db& db = ctx.db;
  if (mode == QLatin1String("0")) return oneTechnician(db, value);
  if (mode == QLatin1String("1")) return freeTechnicians(db);
  if (mode == QLatin1String("2")) return lackingTechnicians(db);
  if (mode == QLatin1String("3")) return endingSoonest(db);
  if (mode == QLatin1String("4")) return headOfBoard(ctx);
  if (mode == QLatin1String("5")) return lastTechnicianOut(db, roomCode);
  if (mode == QLatin1String("6")) return offDuty(db);
  if (mode == QLatin1String("7")) return roomTotal(db, roomCode);
  if (mode == QLatin1String("8")) return memberBalance(store::Members(db).cardsOfPhone(value));
  if (mode == QLatin1String("9")) return memberBalance(store::Members(db).cardsOfCardNumber(value));
  return {};
}

}  // namespace gateway
