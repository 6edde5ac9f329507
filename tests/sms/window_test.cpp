#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "sms/app/frmmain.h"
#include "sms/app/message_table_model.h"
#include "sms/service/gateway_client.h"
#include "store/config.h"
#include "tests/sms/sms_support.h"
#include "tests/support/temp_parlour.h"

namespace {

struct Window {
  Window() : gw({QStringLiteral("127.0.0.1"), closedPort()}) {
    SmsSettings s;
    s.user = "shuolan";
    s.password = "secret";
    s.productId = "676766";
    s.signature = "【店】";
    w = std::make_unique<textpost::Tfmmain>(*p.db, p.clock, ini, s, gw);
  }
  TempParlour p;
  IniFile ini{p.path("connect.ini")};
  HttpSmsGateway gw;
  std::unique_ptr<textpost::Tfmmain> w;
};

}  // namespace

TEST(MainWindow, LayoutAtStartUp) {
  Window f;
  f.w->startUp();
  f.w->showMaximized();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.w.get()));
  EXPECT_EQ(f.w->windowTitle(), QStringLiteral("信息发送平台"));
  EXPECT_TRUE(f.w->windowState() & Qt::WindowMaximized);

  const QStringList service{"开启服务", "停止服务"};
  const QStringList desk{"会员群发", "新增发送", "修改", "删除", "删除等待发送", "查找", "导出", "导入", "发送设置", "营业短信设置"};
  for (const QString& t : service + desk) {
    QPushButton* b = f.w->button(t);
    ASSERT_NE(b, nullptr) << t.toStdString();
    EXPECT_TRUE(b->isVisible());
    EXPECT_TRUE(b->isEnabled()) << t.toStdString();
  }
  QPushButton* test = f.w->button("测试信息");
  ASSERT_NE(test, nullptr);
  EXPECT_FALSE(test->isVisible());
  QTest::mouseDClick(f.w->findChild<QWidget*>("Panel1"), Qt::LeftButton);
  EXPECT_TRUE(test->isVisible());

  QTabWidget* pages = f.w->pages();
  ASSERT_EQ(pages->count(), 3);
  EXPECT_EQ(pages->tabText(0), QStringLiteral("实时信息发送"));
  EXPECT_EQ(pages->tabText(1), QStringLiteral("接收到的信息"));
  EXPECT_EQ(pages->tabText(2), QStringLiteral("信息发送查询"));
  EXPECT_TRUE(pages->isTabVisible(0));
  EXPECT_FALSE(pages->isTabVisible(1));
  EXPECT_EQ(f.w->liveModel()->columnCount(), 5);
  EXPECT_EQ(f.w->queryList()->model()->columnCount(), 6);

  const QStringList panels{"发送服务", "等待发送数：", "已发送条数", "发送失败数"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f.w->statusPanel(i)->text(), panels[i]);
}

TEST(MainWindow, ButtonsStartAndStopAndRefreshFillsTheStatusBar) {
  Window f;
  f.w->startUp();
  f.w->show();
  QTest::mouseClick(f.w->button("开启服务"), Qt::LeftButton);
  EXPECT_EQ(f.w->statusPanel(0)->text(), QStringLiteral("服务已启动"));
  EXPECT_TRUE(f.w->service().dispatchTimer().isActive());
  QTest::mouseClick(f.w->button("停止服务"), Qt::LeftButton);
  EXPECT_EQ(f.w->statusPanel(0)->text(), QStringLiteral("服务已经停止"));
  EXPECT_FALSE(f.w->service().dispatchTimer().isActive());

  for (const char* state : {"等待发送", "已发送", "已发送", "发送失败"})
    f.p.db->exec(QStringLiteral("insert into sms_mess (fname, fphone, fmess, fstate, fdatetime) "
                                "values ('客', '13800000001', 'x', ?, '2026-12-15 09:00:00')"),
                 {QString::fromUtf8(state)});
  f.w->service().refreshStatus();
  EXPECT_EQ(f.w->statusPanel(1)->text(), QStringLiteral("等待发送信息为：1"));
  EXPECT_EQ(f.w->statusPanel(2)->text(), QStringLiteral("已发送信息为：2"));
  EXPECT_EQ(f.w->statusPanel(3)->text(), QStringLiteral("发送失败信息为：1"));
  EXPECT_EQ(f.w->liveModel()->rowCount(), 4);

  // The current row survives a reload; the state field narrows the list but not the counters.
  QTableView* live = f.w->liveList();
  live->setCurrentIndex(f.w->liveModel()->index(2, 0));
  const QString key = f.w->liveModel()->rows()[2].value(LiveFid);
  f.w->findChild<QComboBox*>("ComboBox2")->setCurrentText(QStringLiteral("已发送"));
  f.w->service().refreshStatus();
  EXPECT_EQ(f.w->liveModel()->rowCount(), 2);
  EXPECT_EQ(f.w->liveModel()->rows()[live->currentIndex().row()].value(LiveFid), key);
  EXPECT_EQ(f.w->liveModel()->data(f.w->liveModel()->index(0, 4), Qt::DisplayRole).toString(), QStringLiteral("已发送"));
  EXPECT_EQ(f.w->statusPanel(2)->text(), QStringLiteral("已发送信息为：2"));
}
