#pragma once
// A parlour after a year of business: the demo parlour plus what a year leaves in the tables that
// grow: 1,000,000 exchange records from 250 addresses (the bench's own among them), 50,000 settled
// bills (and their history copies) with 200,000 finished line items (and theirs), 100,000 rows in
// each request and announcement table, 100,000 sent messages. Every row is older than the bench's
// day, in the demo's rooms, technicians and room cards, with bill numbers below the demo's counter,
// in finished states, so no command's answer changes. SQLite only.
// The rows are written as the parlour writes them, so that the b-trees have the shape a year gives
// them: in the order of their times, each in its first state and then moved on (a bill opened, then
// settled). Rows written straight in their last states, at random times, with bill numbers and
// cards the parlour never issued, packed the index pages where the day's new rows go, and the
// day's first inserts split them in every round.
#include <QString>
#include <initializer_list>
#include <utility>

#include "store/db.h"

inline void addYearOfRows(store::Db& db) {
  // n(i): 1..N; r(k, name): the demo rooms numbered from 0; a row's time goes back from 2026-12-14.
  const QString numbers = QStringLiteral(
      "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1), "
      "r(k, name) as (select row_number() over (order by fid) - 1, froomname from zy_room), "
      "c(count) as (select count(*) from zy_room) ");
  // A room for row i; the line items of bill i / 4 in its room. Technicians are spread over the
  // rooms independently ((i / 30) % 40), so each room and technician pair has its share of rows.
  const QString room = QStringLiteral("(select name from r, c where k = i % c.count)");
  const QString billRoom = QStringLiteral("(select name from r, c where k = (i / 4) % c.count)");
  const QString technician = QStringLiteral("cast((i / 30) % 40 + 1 as text)");
  // Row i of N at i / N of the year: the rows come in the order of their times.
  const QString at = QStringLiteral("datetime('2026-12-14 23:00:00', '-' || ((%1 - i) * 31536000 / %1) || ' seconds')");
  // Writes the rows in their first state, then moves them on through the states of `movesOn`
  // (column, next state), one after the other.
  using MoveOn = std::pair<const char*, const char*>;
  auto fill = [&](int rows, const QString& insert, const QString& select, std::initializer_list<MoveOn> movesOn = {}) {
    const QString table = insert.section(QLatin1Char(' '), 2, 2);
    const QString before = db.value(QStringLiteral("select coalesce(max(fid), 0) from ") + table);
    db.exec(numbers.arg(rows) + insert + QStringLiteral(" select ") +
            QString(select)
                .replace("{room}", room)
                .replace("{billroom}", billRoom)
                .replace("{technician}", technician)
                .replace("{at}", at.arg(rows)) +
            QStringLiteral(" from n"));
    for (const auto& [column, to] : movesOn)
      db.exec(QStringLiteral("update %1 set %2 = ? where fid > ?").arg(table, QLatin1String(column)),
              {QString::fromUtf8(to), before});
  };
  for (const char* table : {"zy_xfmain", "zy_xfmainhis"}) {
    fill(50000, QStringLiteral("insert into %1 (fxfdid, froomname, fstate, fdatetime, fkduser, ffkh, frs)").arg(table),
         QStringLiteral("printf('%06d', 50000 + i), {room}, '未结账', {at}, 'admin', printf('R%04d', i % 60 + 1), '2'"),
         {{"fstate", "已结账"}});
  }
  for (const char* table : {"zy_xfclient", "zy_xfclienthis"}) {
    fill(
        200000,
        QStringLiteral("insert into %1 (fxfdid, froomname, fygid, fygname, fspid, fspname, fjg, fcount, fxfje, ftotal, "
                       "fld, fsdstate, fsex, fddtime, fdatetime, fedatetime, fstate)")
            .arg(table),
        QStringLiteral("printf('%06d', 50000 + i / 4), {billroom}, {technician}, '技师', '001', '足疗', '88', "
                       "'1', '88', '88', '轮单', '等待上点', '男', {at}, {at}, {at}, '正常消费'"),
        {{"fsdstate", "上点"}, {"fsdstate", "已下点"}});
  }
  fill(1000000, QStringLiteral("insert into zy_cmdata (fjscode, fjsdigest, ffscode, fip, fdatetime, fstate)"),
       QStringLiteral(
           "printf('%03d#0#12#0#%d#', 101 + i % 30, i), printf('%064d', i), 'f1#', "
           "case when i % 250 = 0 then '127.0.0.1' else '10.0.' || (i % 5) || '.' || (i % 50) end, {at}, '发送成功'"));
  fill(100000,
       QStringLiteral(
           "insert into zy_jshuiyy (froomname, fshuiname, fcount, ftext, fdatetime, fedatetime, fuser, fstate)"),
       QStringLiteral("{room}, '开房', '1', '开房', {at}, {at}, 'admin', '未确定'"), {{"fstate", "已确定"}});
  fill(100000,
       QStringLiteral("insert into zy_jsyy (froomname, fygid, fygname, fspname, ftext, fdatetime, fstate, fpfstate)"),
       QStringLiteral("{room}, {technician}, '技师', '足疗', '轮钟', {at}, '未确定', '未播放'"),
       {{"fpfstate", "已播放"}, {"fstate", "已确定"}});
  fill(100000,
       QStringLiteral("insert into zy_cleanyy (froomname, fsygid, fsygname, frygid, frygname, fbdatetime, fedatetime, "
                      "ftext, fstate, fpfstate)"),
       QStringLiteral("{room}, '1', '技师', '1', '技师', {at}, {at}, '清洁', '未确定', '未播放'"),
       {{"fpfstate", "已播放"}, {"fstate", "已确定"}});
  fill(100000,
       QStringLiteral("insert into zy_lzqq (froomname, fxfdid, fspid, fspname, fnvjs, fnanjs, fpnvjs, fpnanjs, fstate, "
                      "fdatetime, fuser)"),
       QStringLiteral(
           "{room}, printf('%06d', 50000 + i / 2), '001', '足疗', '1', '0', '1', '0', '未确定', {at}, 'admin'"),
       {{"fstate", "已确定"}});
  fill(100000, QStringLiteral("insert into zy_lzqqyy (ftext, fdatetime, fpfstate)"),
       QStringLiteral("'轮钟请求', {at}, '未播放'"), {{"fpfstate", "已播放"}});
  fill(100000,
       QStringLiteral("insert into zy_zzjz (fxfdid, froomname, fhyid, fyzm, fjzstate, fuser, fjztype, fdatetime)"),
       QStringLiteral("printf('%06d', 50000 + i / 2), {room}, 'H001', printf('%06d', i), '等待验证', 'admin', "
                      "'验证结账', {at}"),
       {{"fjzstate", "已结账"}});
  fill(100000, QStringLiteral("insert into zy_hyjzyz (fxfdid, fhyid, fyzm)"),
       QStringLiteral("printf('%06d', 50000 + i / 2), '', printf('%06d', i)"));
  fill(100000, QStringLiteral("insert into sms_mess (fname, fphone, fmess, fstate, fcount, fdatetime, ftype)"),
       QStringLiteral("'会员', '1381000' || printf('%04d', i % 10000), '验证码', '等待发送', '1', {at}, '会员验证'"),
       {{"fstate", "已发送"}});
}
