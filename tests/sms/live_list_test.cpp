#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "sms/app/frmmain.h"
#include "sms/app/message_table_model.h"
#include "tests/sms/sms_support.h"
#include "tests/support/textpost_window.h"

namespace {

// n rows of the window's day (2026-12-15), one every 0.4 s from midnight: a fifth waiting, a fifth
// failed, the rest sent.
void fillDay(TempParlour& p, int n) {
  p.db->exec(
      QStringLiteral(
          "with recursive seq(i) as (select 0 union all select i + 1 from seq where i < ? - 1) "
          "insert into sms_mess (fname, fphone, fmess, fstate, fcount, fdatetime, ftype, fadg) "
          "select '客人' || i, '138' || substr('0000000' || i, -8), '尊敬的会员您好，您的验证码为' || (i % 10000), "
          "case i % 5 when 0 then '等待发送' when 1 then '发送失败' else '已发送' end, 0, "
          "datetime('2026-12-15 00:00:00', ((i * 2) / 5) || ' seconds'), '1,' || i, '411623' from seq"),
      {n});
}

}  // namespace

// A day of 200,000 messages: the ten-second refresh keeps the window answering (a 10 ms timer on its
// thread never waits more than 100 ms, over three refreshes), and shows what it showed: the
// counters, every row of the day in time order, the current row kept.
TEST(LiveList, ADayOfTwoHundredThousandRowsKeepsTheWindowAnswering) {
  TextpostWindow f;
  fillDay(f.p, 200000);
  f.w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.w.get()));
  sms::TextpostService& service = f.w->service();
  service.refreshStatus();
  QTableView* live = f.w->liveList();
  live->setCurrentIndex(f.w->liveModel()->index(150000, 1));
  const QString key = live->currentIndex().data().toString();
  EXPECT_EQ(key, QStringLiteral("138%1").arg(150000, 8, 10, QLatin1Char('0')));

  QSignalSpy counts(&service, &sms::TextpostService::countsChanged);
  ThreadBeat beat;
  service.statusTimer().setInterval(400);
  service.statusTimer().start();
  beat.start();
  EXPECT_TRUE(QTest::qWaitFor([&] { return counts.size() >= 3; }, 30000));
  QTest::qWait(50);  // the paint after the last refresh
  beat.stop();
  service.statusTimer().stop();

  EXPECT_LE(beat.worstGapMs(), 100);
  EXPECT_EQ(f.w->statusPanel(1)->text(), QStringLiteral("等待发送信息为：40000"));
  EXPECT_EQ(f.w->statusPanel(2)->text(), QStringLiteral("已发送信息为：120000"));
  EXPECT_EQ(f.w->statusPanel(3)->text(), QStringLiteral("发送失败信息为：40000"));
  EXPECT_EQ(f.w->liveModel()->rowCount(), 200000);
  EXPECT_EQ(live->currentIndex().row(), 150000);
  EXPECT_EQ(live->currentIndex().data().toString(), key);
  const struct {
    int row;
    const char* cells;  // 对象姓名|电话号码|发送内容|发送时间|发送状态
  } rows[] = {
      {0, "客人0|13800000000|尊敬的会员您好，您的验证码为0|2026-12-15 00:00:00|等待发送"},
      {1, "客人1|13800000001|尊敬的会员您好，您的验证码为1|2026-12-15 00:00:00|发送失败"},
      {3, "客人3|13800000003|尊敬的会员您好，您的验证码为3|2026-12-15 00:00:01|已发送"},
      {255, "客人255|13800000255|尊敬的会员您好，您的验证码为255|2026-12-15 00:01:42|等待发送"},
      {256, "客人256|13800000256|尊敬的会员您好，您的验证码为256|2026-12-15 00:01:42|发送失败"},
      {199999, "客人199999|13800199999|尊敬的会员您好，您的验证码为9999|2026-12-15 22:13:19|已发送"},
  };
  for (const auto& r : rows) {
    QStringList cells;
    for (int c = 0; c < 5; ++c) cells << f.w->liveModel()->index(r.row, c).data().toString();
    EXPECT_EQ(cells.join(QLatin1Char('|')), QString::fromUtf8(r.cells)) << r.row;
  }
}

// The search with every field empty lists the same day on the query page without stopping the
// window either, with the type column beside.
TEST(LiveList, ASearchOfADayOfTwoHundredThousandRowsKeepsTheWindowAnswering) {
  TextpostWindow f;
  fillDay(f.p, 200000);
  f.w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.w.get()));
  f.w->pages()->setCurrentIndex(2);
  ThreadBeat beat;
  beat.start();
  QAbstractItemModel* query = f.w->queryList()->model();
  QTimer::singleShot(50, f.w.get(), [&] { f.w->button(QStringLiteral("查找"))->click(); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return query->rowCount() > 0; }, 20000));
  QTest::qWait(50);  // beats after the search, and its paint
  beat.stop();

  EXPECT_LE(beat.worstGapMs(), 100);
  ASSERT_EQ(query->rowCount(), 200000);
  QStringList cells;
  for (int c = 0; c < 6; ++c) cells << query->index(199998, c).data().toString();
  EXPECT_EQ(
      cells.join(QLatin1Char('|')),
      QStringLiteral("客人199998|13800199998|1,199998|尊敬的会员您好，您的验证码为9998|2026-12-15 22:13:19|已发送"));
}
