#include "gateway/commands/information_queries.h"

#include <algorithm>

#include "gateway/commands/command_support.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/technicians.h"
#include "gateway/core/reply.h"
#include "gateway/rotation/board.h"
#include "store/tables/technicians.h"

namespace {

const int kLineBytes = 20;

QString line(const QString& text) { return paddedLine(text, kLineBytes); }

QString oneTechnician(Db& db, const QString& id) {
  const std::optional<store::Technician> tech = store::Technicians(db).findTechnician(id);
  if (!tech) return info(QStringLiteral("没有该技师，请确定后查找"));
  const QString state = tech->state, shift = tech->shift, label = tech->label;
  if (state != employee_state::kBusy && state != employee_state::kReserved)
    return info(fullWidth(id) + QStringLiteral("号技师") + state + shift + label);

  const Dialect& d = db.dialect();
  const QList<Row> serving = db.rows(
      QStringLiteral("select froomname, ") + d.minutesBetween(d.now(), QStringLiteral("fedatetime")) +
          QStringLiteral(" from zy_xfclient where fygid = ? and fsdstate = ?"),
      {id, service_state::kInService});
  QString text;
  if (!serving.isEmpty())
    text = fullWidth(id) + QStringLiteral("号") + fullWidth(serving.first().value(0)) + QStringLiteral("房上点，") +
           fullWidth(serving.first().value(1)) + QStringLiteral("分钟下点");
  const QString waiting =
      db.value(QStringLiteral("select count(fid) from zy_xfclient where fygid = ? and fsdstate = ?"), {id, service_state::kWaiting});
  const bool reserved = state == employee_state::kReserved;
  if (waiting != QLatin1String("0")) {
    const QString first = db.value(QStringLiteral("select froomname from zy_xfclient where fygid = ? and fsdstate = ? "
                                                  "and fddtime is not null order by fddtime"),
                                   {id, service_state::kWaiting});
    text += QStringLiteral("，") + fullWidth(first) + QStringLiteral("等待，共") + fullWidth(waiting) +
            (reserved ? QStringLiteral("个房间等待，有预约") : QStringLiteral("个房间等待，")) + shift + label;
  } else {
    text += shift + label + (reserved ? QStringLiteral("有预约") : QString());
  }
  return info(text);
}

QString freeTechnicians(Db& db) {
  QString text;
  for (const store::LabelCount& c : store::Technicians(db).idleCountsByLabelAndSex())
    text += line(c.label + c.sex + fullWidth(c.count) + QStringLiteral("位"));
  return info(text);
}

QString lackingTechnicians(Db& db) {
  QString text;
  for (const Row& r : db.rows(QStringLiteral("select fspname, fsex, count(fid) as fcount from zy_xfclient where fygid = '' "
                                             "and fsex <> '' and fld = ? and fddtime is not null "
                                             "group by fspname, fsex order by fspname"),
                              {order_kind::kRotation}))
    text += line(r.value(0) + QStringLiteral("缺") + r.value(1) + fullWidth(r.value(2)) + QStringLiteral("位"));
  return info(text.isEmpty() ? QStringLiteral("不缺技师") : text);
}

QString endingSoonest(Db& db) {
  const Dialect& d = db.dialect();
  // "not exists" rather than "not in": one line with a null technician must not empty the answer.
  const QString sql =
      d.selectFirst(10, QStringLiteral("c.fygid, c.fedatetime, ") + d.minutesBetween(d.now(), QStringLiteral("c.fedatetime")) +
                            QStringLiteral(" as fsj, c.fsex from zy_xfclient c where c.fsdstate = ? and not exists "
                                           "(select 1 from zy_xfclient w where w.fsdstate = ? and w.fygid = c.fygid) order by fsj"));
  QString text;
  for (const Row& r : db.rows(sql, {service_state::kInService, service_state::kWaiting})) {
    const QString shift = store::Technicians(db).shiftOfTechnician(r.value(0));
    text += line(fullWidth(r.value(0)) + QStringLiteral("号") + fullWidth(r.value(3)) + fullWidth(r.value(2)) +
                 QStringLiteral("分钟") + shift);
  }
  return info(text.isEmpty() ? QStringLiteral("没有技师上钟") : text);
}

double rankNumber(const QString& text) {
  bool ok = false;
  const double d = text.toDouble(&ok);
  return ok ? d : 0;
}

QString headOfBoard(Context& ctx) {
  Db& db = ctx.db;
  const Board board = ctx.settings.board;
  store::Technicians technicians(db);
  QList<store::Technician> head;
  if (board == Board::Big) {
    head = technicians.idleByWaitingTime(10);
  } else if (board == Board::FixedPosition) {
    technicians.countRotationTurns();
    // Ranked here: the counts are texts, and "+" on texts would join them on SQL Server.
    QList<store::Ranking> ranked = technicians.idleRankings();
    std::stable_sort(ranked.begin(), ranked.end(), [](const store::Ranking& a, const store::Ranking& b) {
      const double ra = rankNumber(a.turns) + rankNumber(a.adjustment), rb = rankNumber(b.turns) + rankNumber(b.adjustment);
      if (ra != rb) return ra < rb;
      return rankNumber(a.position) < rankNumber(b.position);
    });
    for (const store::Ranking& r : ranked.mid(0, 10)) head.append({.id = r.id, .sex = r.sex, .label = r.label});
  }
  QString text;
  for (const store::Technician& t : head) text += line(fullWidth(t.id) + fullWidth(t.sex) + fullWidth(t.label));
  return info(text.isEmpty() ? QStringLiteral("无头牌技师") : text);
}

QString lastTechnicianOut(Db& db, const QString& roomCode) {
  const QString room = roomNameOf(db, roomCode);
  if (room.isEmpty()) return refused(QStringLiteral("房间未配置正确"));
  QString id;
  for (const char* table : {"zy_xfclient", "zy_xfclienthis"}) {
    id = db.value(QStringLiteral("select fygid from %1 where froomname = ? and fsdstate = ? order by fedatetime desc")
                      .arg(QLatin1String(table)),
                  {room, service_state::kFinished});
    if (!id.isEmpty()) break;
  }
  if (id.isEmpty()) return info(QStringLiteral("无最后离房技师"));
  return info(QStringLiteral("最后离房技师：") + fullWidth(id));
}

QString offDuty(Db& db) {
  QString text;
  for (const store::LabelCount& c : store::Technicians(db).offDutyCountsByLabel())
    text += line(c.label + fullWidth(c.count) + QStringLiteral("位"));
  return info(text.isEmpty() ? QStringLiteral("无未上班技师") : text);
}

QString roomTotal(Db& db, const QString& roomCode) {
  const QString room = roomNameOf(db, roomCode);
  if (room.isEmpty()) return info(QStringLiteral("房间未配置正确"));
  const QString bill = openBillOf(db, room);
  if (bill.isEmpty()) return info(QStringLiteral("该房间未开出，请到收银台查询上笔未结账消费明细"));
  const QString total = billTotalText(db, bill);
  return replyBody(ReplyCode::F6, QStringLiteral("该房间共消费：") + fullWidth(total) + QStringLiteral("元"), {}, total);
}

QString memberBalance(Db& db, const QString& column, const QString& value) {
  QString text;
  for (const Row& r : db.rows(QStringLiteral("select fhyid, fye from zy_hyxx where %1 = ?").arg(column), {value}))
    text += line(fullWidth(r.value(0)) + QStringLiteral("号") + fullWidth(r.value(1)) + QStringLiteral("元"));
  return info(text.isEmpty() ? QStringLiteral("该会员卡不存在") : text);
}

}  // namespace

QString informationQuery(Context& ctx, const QString& value, const QString& mode, const QString& roomCode) {
  Db& db = ctx.db;
  if (mode == QLatin1String("0")) return oneTechnician(db, value);
  if (mode == QLatin1String("1")) return freeTechnicians(db);
  if (mode == QLatin1String("2")) return lackingTechnicians(db);
  if (mode == QLatin1String("3")) return endingSoonest(db);
  if (mode == QLatin1String("4")) return headOfBoard(ctx);
  if (mode == QLatin1String("5")) return lastTechnicianOut(db, roomCode);
  if (mode == QLatin1String("6")) return offDuty(db);
  if (mode == QLatin1String("7")) return roomTotal(db, roomCode);
  if (mode == QLatin1String("8")) return memberBalance(db, QStringLiteral("fphone"), value);
  if (mode == QLatin1String("9")) return memberBalance(db, QStringLiteral("fcardid"), value);
  return {};
}
