#pragma once
// The requests of the whole-day scenario, in its order, on the demo parlour (connect.ini with
// fjz=1 and autolp=1): rooms opened, rotation, clock in, changes, goods, shortage, add clock, bill
// total, member checkout by code and card list, clock out, cleaning. Between requests the front
// desk's own writes are made as the day has them. The benches that measure a day share it.
#include <QRegularExpression>
#include <QString>
#include <functional>

#include "store/clock.h"
#include "store/db.h"

// send() hands one request to the gateway and moves the clock on as it likes.
inline void sendDayRequests(store::Db& db, store::FixedClock& clock, const std::function<void(const QString&)>& send) {
  auto lookUp = [&](const QString& sql, const QVariantList& params = {}) { return db.value(sql, params); };
  send(QStringLiteral("101#0#02#0#P0001#R0001#2#"));
  send(QStringLiteral("102#0#02#0#P0001#R0002#1#"));
  send(QStringLiteral("101#0#04#0#P0001#0#1#001#"));
  send(QStringLiteral("101#0#00#0#J0001#"));
  send(QStringLiteral("101#0#10#2#J0001#004#"));
  send(QStringLiteral("102#0#04#0#P0001#1#0#001#"));
  // The bench's own look-ups go by the room's open bill: a search of the room's or the technician's
  // every line reads a year of them on the year's database, and the gateway's page cache with it.
  const QString openBill = QStringLiteral("(select fxfdid from zy_xfdroombed where froomname = ?)");
  const QString first =
      lookUp(QStringLiteral("select fygid from zy_xfclient where fxfdid = %1 and fsdstate <> '已下点'").arg(openBill),
             {QStringLiteral("足疗102")});
  const QString firstCard = lookUp(QStringLiteral("select fgkh from zy_yg where fygid = ?"), {first});
  send(QStringLiteral("102#0#00#0#") + firstCard + QStringLiteral("#"));
  send(QStringLiteral("102#0#10#0#") + firstCard + QStringLiteral("#"));
  send(QStringLiteral("101#0#06#0#S0001##2#G02#"));
  send(QStringLiteral("101#0#20#0#2#"));
  db.exec(QStringLiteral("update zy_yg set fstate = '休假' where fxb = '男' and fygid <> '1'"));
  send(QStringLiteral("103#0#02#0#P0001#R0003#1#"));
  send(QStringLiteral("103#0#04#0#P0001#0#1#001#"));
  send(QStringLiteral("101#0#11#0#J0001#0.5###"));
  send(QStringLiteral("101#0#07#7##"));
  const QString phone = QStringLiteral("13810007919");
  send(QStringLiteral("101#0#09#0#P0001#") + phone + QStringLiteral("#"));
  const QString code = QRegularExpression(QStringLiteral("\\{(\\d{6})\\}"))
                           .match(lookUp(QStringLiteral("select fmess from sms_mess order by fid desc")))
                           .captured(1);
  const QString list = QStringLiteral("101#0#09#1#P0001##") + phone + QStringLiteral("#") + code + QStringLiteral("#");
  send(list);
  send(list + QStringLiteral("1#"));
  const QString plannedEnd =
      lookUp(QStringLiteral("select max(fedatetime) from zy_xfclient where fxfdid = %1 and fygid = '1'").arg(openBill),
             {QStringLiteral("足疗101")});
  clock.set(QDateTime::fromString(plannedEnd, QStringLiteral("yyyy-MM-dd HH:mm:ss")).addSecs(60));
  send(QStringLiteral("101#0#01#0#J0001#"));
  const QString bill = lookUp(QStringLiteral("select fxfdid from zy_xfdroombed where froomname = '足疗101'"));
  db.exec(QStringLiteral("update zy_xfmain set fstate = '已结账' where fxfdid = ?"), {bill});
  db.exec(QStringLiteral("update zy_room set fstate = '结账' where fh = '101'"));
  send(QStringLiteral("101#0#08#0#C0001#"));
  send(QStringLiteral("101#0#08#1#C0001#"));
}
