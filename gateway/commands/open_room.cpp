#include "gateway/commands/open_room.h"

#include "gateway/commands/command_support.h"
#include "gateway/core/reply.h"

QString takeBillNumber(Db& db) {
  // A counter that is not plain digits (or too long to add to) matches nothing, so the command
  // fails instead of making up a number.
  const QString sql = db.dialect().bumpDigitCounter(QStringLiteral("zy_maxxfd"), QStringLiteral("fmaxxfdid"));
  const QString bill = db.value(sql);
  if (bill.isEmpty()) throw DbError(QStringLiteral("bill number counter zy_maxxfd is missing or not a whole number"));
  return bill;
}

namespace {

QString roomStateRefusal(const QString& state) {
  if (state == QStringLiteral("占用") || state == QStringLiteral("下点") || state == QStringLiteral("超时"))
    return QStringLiteral("房间处于开房状态，开房失败");
  if (state == QStringLiteral("清洁")) return QStringLiteral("清洁房间中，请先清洁完成再开房，开房失败");
  if (state == QStringLiteral("停用")) return QStringLiteral(" 房间已停用，开房失败");
  if (state == QStringLiteral("结账")) return QStringLiteral("请先清洁完成再开房，开房失败");
  return {};
}

void chargeAutomaticItems(Db& db, const QString& bill, const QString& room, const QString& user, const QString& now) {
  const QList<Row> charges =
      db.rows(QStringLiteral("select fspname from zy_roomxf where froomname = ?"), {room});
  for (const Row& charge : charges) {
    const QString name = charge.value(0);
    QString id = db.value(QStringLiteral("select fspid from zy_sp where fspname = ?"), {name});
    if (id.isEmpty()) id = db.value(QStringLiteral("select fspid from zy_spxf where fspname = ?"), {name});
    if (id.isEmpty()) continue;  // an item neither table knows is not charged
    // The service item table is asked first, whichever table gave the id.
    QString price = db.value(QStringLiteral("select fjg from zy_sp where fspid = ?"), {id});
    if (price.isEmpty()) price = db.value(QStringLiteral("select fjg from zy_spxf where fspid = ?"), {id});
    db.exec(QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fdatetime, fspid, fspname, fjg, fcount, "
                           "ftotal, fxfje, fxdid, fstate) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {bill, room, now, id, name, price, QStringLiteral("1"), price, price, user, QStringLiteral("正常消费")});
  }
}

}  // namespace

QString openRoom(Context& ctx, const QString& permissionCard, const QString& roomCard, const QString& persons,
                 const QString& roomCode) {
  Db& db = ctx.db;
  const QString unsettled = QStringLiteral("未结账");

  const QString room = roomNameOf(db, roomCode);
  if (room.isEmpty()) return refused(QStringLiteral("房间不存在，开房失败"));
  const QString user = db.value(QStringLiteral("select fuser from zy_login where fgkh = ?"), {permissionCard});
  if (user.isEmpty()) return refused(QStringLiteral("权限卡不存在，开房失败"));
  if (db.value(QStringLiteral("select fcardid from zy_cardset where fcardid = ?"), {roomCard}).isEmpty())
    return refused(QStringLiteral("房卡不存在，开房失败"));
  if (!db.value(QStringLiteral("select fid from zy_xfmain where ffkh = ? and fstate = ? and froomname <> ?"),
                {roomCard, unsettled, room})
           .isEmpty())
    return refused(QStringLiteral("房卡已被使用，开房失败"));
  if (!db.value(QStringLiteral("select fid from zy_xfmain where froomname = ? and fstate = ?"), {room, unsettled})
           .isEmpty())
    return refused(QStringLiteral("该房间有未结账账单，不能开房"));
  const QString refusal = roomStateRefusal(db.value(QStringLiteral("select fstate from zy_room where froomname = ?"), {room}));
  if (!refusal.isEmpty()) return refused(refusal);

  const QString now = ctx.nowText();
  const QString bill = takeBillNumber(db);
  db.exec(QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fdatetime, fkduser, ffkh, frs, fstate) "
                         "values (?, ?, ?, ?, ?, ?, ?)"),
          {bill, room, now, user, roomCard, persons, unsettled});
  db.exec(QStringLiteral("delete from zy_hjs where froomname = ?"), {room});
  db.exec(QStringLiteral("update zy_room set fstate = ? where froomname = ?"), {QStringLiteral("占用"), room});
  db.exec(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values (?, ?)"), {bill, room});
  if (ctx.settings.fkfsb == QStringLiteral("是"))
    db.exec(QStringLiteral("insert into zy_jshuiyy (froomname, fshuiname, fcount, ftext, fdatetime, fstate) "
                           "values (?, ?, ?, ?, ?, ?)"),
            {room, QStringLiteral("开房"), QStringLiteral("1"), room + QStringLiteral("房开房,人数") + persons + QStringLiteral("人"),
             now, QStringLiteral("未确定")});
  chargeAutomaticItems(db, bill, room, user, now);
  return accepted(QStringLiteral("开房成功"));
}
