#include "gateway/commands/order_goods.h"

#include "gateway/commands/command_support.h"
#include "gateway/core/reply.h"

namespace {

const QString kOpen = QStringLiteral("未确定");
const QString kConfirmed = QStringLiteral("已确定");

struct Order {
  QString bill, room, employeeId, employeeName, ordererId, count, itemId;
};

QString addOnItem(Context& ctx, const Order& o) {
  Db& db = ctx.db;
  const QString name = db.value(QStringLiteral("select fspname from zy_sp where fspid = ?"), {o.itemId});
  if (!db.exists(QStringLiteral("select fygid from zy_jssdtype where fygid = ? and fksdtype = ?"), {o.employeeId, name}))
    return accepted(QStringLiteral("您不能上该项目，请直接呼叫服务"));

  const QString mentions = QStringLiteral("%") + likeLiteral(name) + QStringLiteral("%");
  const QString confirmCalls = QStringLiteral("update zy_jsyy set fstate = ? where froomname = ? and ftext like ?") +
                               QLatin1String(kLikeEscape);
  db.exec(confirmCalls, {kConfirmed, o.room, mentions});

  QString price = db.value(QStringLiteral("select fjg from zy_sp where fspid = ?"), {o.itemId});
  if (price.isEmpty()) price = db.value(QStringLiteral("select fjg from zy_spxf where fspid = ?"), {o.itemId});
  const QString amount = wholeAmount(price, o.count);

  const QString now = ctx.nowText();
  db.exec(QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fdatetime, fedatetime, fddtime, fygid, fygname, "
                         "fspid, fspname, fjg, fcount, fxfje, ftotal, fld, fxdid, ftxygid, fsdstate, fstate) "
                         "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          {o.bill, o.room, now, now, now, o.employeeId, o.employeeName, o.itemId, name, price, o.count, amount, amount,
           QStringLiteral("点单"), o.employeeId, o.ordererId, QStringLiteral("已下点"), QStringLiteral("正常消费")});
  db.exec(confirmCalls + QStringLiteral(" and fstate = ?"), {kConfirmed, o.room, mentions, kOpen});
  db.exec(QStringLiteral("update zy_jshuiyy set fedatetime = ?, fuser = ?, fstate = ? "
                         "where froomname = ? and fstate = ? and fshuiname = ?"),
          {now, o.employeeId, kConfirmed, o.room, kOpen, name});
  return accepted(QStringLiteral("下单成功"));
}

QString goodsItem(Context& ctx, const Order& o) {
  Db& db = ctx.db;
  const QList<Row> goods = db.rows(QStringLiteral("select fjg, fspname from zy_spxf where fspid = ?"), {o.itemId});
  if (goods.isEmpty()) return refused(QStringLiteral("该项目不支持下单，下单失败"));
  const QString price = goods.first().value(0);
  const QString name = goods.first().value(1);
  const QString amount = wholeAmount(price, o.count);

  const QString now = ctx.nowText();
  db.exec(QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fdatetime, fedatetime, fddtime, fygid, fygname, "
                         "fspid, fspname, fjg, fcount, fxfje, ftotal, fld, fxdid, ftxygid, fsdstate, fstate) "
                         "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          {o.bill, o.room, now, now, now, kEmptyText, kEmptyText, o.itemId, name, price, o.count, amount, amount,
           QStringLiteral("点单"), o.employeeId, o.ordererId, kEmptyText, QStringLiteral("正常消费")});
  // Only the latest order of the room stays open at the service desk.
  db.exec(QStringLiteral("update zy_jshuiyy set fstate = ? where froomname = ?"), {kConfirmed, o.room});
  db.exec(QStringLiteral("insert into zy_jshuiyy (froomname, fshuiname, fcount, fxdid, ftext, fdatetime, fprint, fstate) "
                         "values (?, ?, ?, ?, ?, ?, ?, ?)"),
          {o.room, name, o.count, o.employeeId,
           o.room + QStringLiteral("号房需要") + name + QStringLiteral("数量：") + o.count, now, kOpen, kOpen});
  return accepted(QStringLiteral("下单成功"));
}

}  // namespace

QString orderGoods(Context& ctx, const QString& card, const QString& ordererId, const QString& count,
                   const QString& itemId, const QString& roomCode) {
  Db& db = ctx.db;
  const bool employeeCard = db.exists(QStringLiteral("select fygid from zy_yg where fgkh = ?"), {card});
  const bool loginCard = db.exists(QStringLiteral("select fuser from zy_login where fgkh = ?"), {card});
  if (!employeeCard && !loginCard) return refused(QStringLiteral("无权限下单失败"));

  Order o;
  o.ordererId = ordererId;
  if (o.ordererId.isEmpty()) o.ordererId = db.value(QStringLiteral("select fuser from zy_login where fgkh = ?"), {card});
  if (o.ordererId.isEmpty()) o.ordererId = db.value(QStringLiteral("select fygid from zy_yg where fgkh = ?"), {card});

  if (count == QLatin1String("0")) return refused(QStringLiteral("下单数量不能为零"));
  o.count = count;
  o.itemId = itemId;

  o.employeeId = db.value(QStringLiteral("select fygid from zy_yg where fgkh = ?"), {card});
  if (!o.employeeId.isEmpty())  // a login-only card has no employee
    o.employeeName = db.value(QStringLiteral("select fygname from zy_yg where fygid = ?"), {o.employeeId});
  o.room = roomNameOf(db, roomCode);
  o.bill = openBillOf(db, o.room);
  if (o.bill.isEmpty()) return refused(QStringLiteral("未开房，下单失败"));
  if (billSettled(db, o.bill)) return refused(QStringLiteral("房间已结账，下单失败"));

  if (db.exists(QStringLiteral("select fspid from zy_sp where fspid = ? and ffjfw = ?"), {itemId, QStringLiteral("是")}))
    return addOnItem(ctx, o);
  return goodsItem(ctx, o);
}
