#include "gateway/commands/tip.h"

#include "gateway/commands/command_support.h"
#include "gateway/core/reply.h"

QString tip(Context& ctx, const QString& employeeCard, const QString& amount, const QString& roomCode) {
  Db& db = ctx.db;
  // Any employee's card is taken, not only a technician's.
  const QString techNo = db.value(QStringLiteral("select fygid from zy_yg where fgkh = ?"), {employeeCard});
  if (techNo.isEmpty()) return refused(QStringLiteral("技师不存在，输入失败"));
  const QString techName = db.value(QStringLiteral("select fygname from zy_yg where fygid = ?"), {techNo});

  const QString room = roomNameOf(db, roomCode);
  if (room.isEmpty()) return refused(QStringLiteral("房间不存在，输入失败"));
  const QString bill = openBillOf(db, room);
  if (bill.isEmpty()) return refused(QStringLiteral("未开房，输入失败"));
  if (billSettled(db, bill)) return refused(QStringLiteral("房间已结账，输入失败"));

  // The amount goes in as typed; the front desk settles it.
  db.exec(QStringLiteral("insert into zy_xfclient (fxfdid, fygid, fygname, froomname, fspid, fspname, fjg, fcount, "
                         "fxfje, ftotal, fld, fddtime, ftxygid, fstate) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          {bill, techNo, techName, room, QStringLiteral("0"), QStringLiteral("小费"), amount, QStringLiteral("1"), amount,
           amount, QStringLiteral("点单"), ctx.nowText(), kEmptyText, QStringLiteral("正常消费")});
  return info(QStringLiteral("输入成功"));
}
