#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "common/message_box_operator.h"
#include "common/qt_translation.h"
#include "sms/app/frmmain.h"
#include "sms/app/message_table_model.h"
#include "sms/service/gateway_client.h"
#include "sms/service/status_refresh.h"
#include "store/config.h"
#include "tests/sms/sms_support.h"
#include "tests/support/temp_parlour.h"
#include "tests/support/textpost_window.h"

namespace {

using Window = TextpostWindow;

}  // namespace

TEST(MainWindow, LayoutAtStartUp) {
  Window f;
  f.w->startUp();
  f.w->showMaximized();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.w.get()));
  EXPECT_EQ(f.w->windowTitle(), QStringLiteral("信息发送平台"));
  EXPECT_TRUE(f.w->windowState() & Qt::WindowMaximized);

  const QStringList service{"开启服务", "停止服务"};
  const QStringList desk{"会员群发", "新增发送", "修改", "删除",     "删除等待发送",
                         "查找",     "导出",     "导入", "发送设置", "营业短信设置"};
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
  const QString key = f.w->liveModel()->rowAt(2).fid;
  f.w->findChild<QComboBox*>("ComboBox2")->setCurrentText(QStringLiteral("已发送"));
  f.w->service().refreshStatus();
  EXPECT_EQ(f.w->liveModel()->rowCount(), 2);
  EXPECT_EQ(f.w->liveModel()->rowAt(live->currentIndex().row()).fid, key);
  EXPECT_EQ(f.w->liveModel()->data(f.w->liveModel()->index(0, 4), Qt::DisplayRole).toString(),
            QStringLiteral("已发送"));
  EXPECT_EQ(f.w->statusPanel(2)->text(), QStringLiteral("已发送信息为：2"));
}

TEST(MainWindow, FitsA1024x768ScreenWithEveryControlWhole) {
  Window f;
  f.w->startUp();
  QTest::mouseDClick(f.w->findChild<QWidget*>("Panel1"), Qt::LeftButton);  // the test button too
  // A screen of 1024 x 768 less a title bar.
  const QSize screen(1024, 768 - 30);
  EXPECT_LE(f.w->minimumSizeHint().width(), screen.width());
  EXPECT_LE(f.w->minimumSizeHint().height(), screen.height());
  f.w->resize(screen);
  f.w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.w.get()));
  f.w->statusPanel(1)->setText(sms::waitingText(100008));
  f.w->statusPanel(2)->setText(sms::sentText(1234567));
  f.w->statusPanel(3)->setText(sms::failedText(100008));
  QTest::qWait(20);
  EXPECT_EQ(f.w->size(), screen);
  for (QPushButton* b : f.w->findChildren<QPushButton*>()) {
    if (!b->isVisible()) continue;
    const QRect at(b->mapTo(f.w.get(), QPoint(0, 0)), b->size());
    EXPECT_TRUE(f.w->rect().contains(at)) << b->text().toStdString();
    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 8) << b->text().toStdString();
  }
  for (int i = 0; i < 4; ++i) {
    QLabel* panel = f.w->statusPanel(i);
    EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(panel->text())) << i;
    EXPECT_NE(panel->frameShape(), QFrame::NoFrame) << "a panel's edge shows where the next one begins";
    if (i < 3) {
      EXPECT_LT(panel->geometry().right(), f.w->statusPanel(i + 1)->geometry().left()) << i;
    }
  }
  QDir().mkpath(SCREENSHOT_DIR);
  EXPECT_TRUE(f.w->grab().save(SCREENSHOT_DIR "/textpost-1024x768.png"));
}

TEST(MainWindow, QtOwnTextsSpeakChinese) {
  QTranslator* t = common::installQtTranslations();
  ASSERT_NE(t, nullptr) << "qt6-translations-l10n";
  QLineEdit edit;
  std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  QStringList entries;
  for (QAction* a : menu->actions()) entries << a->text();
  EXPECT_TRUE(entries.join("|").contains("粘贴")) << entries.join("|").toStdString();
  QMessageBox box(QMessageBox::Question, "系统提示", "?", QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "取消");
  QCoreApplication::removeTranslator(t);
  delete t;
}

TEST(MainWindow, ABoxIsWideEnoughForItsCaption) {
  common::MessageBoxOperator op;
  int width = 0, needed = 0;
  QTimer::singleShot(50, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    width = box->width();
    // The caption beside a title bar's icon and buttons.
    needed = box->fontMetrics().horizontalAdvance(box->windowTitle()) + 150;
    box->button(QMessageBox::Ok)->click();
  });
  op.inform("信息发送平台", "1");
  EXPECT_GE(width, needed);
}
