/*
 * Opens the Textpost main window through TextpostWindow and checks what a user would see: the
 * layout, the effect of the buttons, the fit on a small screen, and the Chinese texts of Qt's own
 * dialogs. Tests click widgets or call the service directly and then read labels and models back.
 * A modal box blocks the test that opens it, so a timer armed beforehand finds the box, copies
 * what is needed and clicks a button. Tests that install a translator or change the default locale
 * undo this at their end, because both belong to the whole application.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

#include "common/file_chooser.h"
#include "common/log.h"
#include "common/message_box_operator.h"
#include "common/qt_translation.h"
#include "common/start_up.h"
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

// Checks the window as it stands after startUp(), before any refresh: the status panels still
// carry their plain captions and no numbers.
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
    // Stops at a button that is not found, with its caption in the message, before the pointer is
    // used.
    ASSERT_NE(b, nullptr) << t.toStdString();
    EXPECT_TRUE(b->isVisible());
    EXPECT_TRUE(b->isEnabled()) << t.toStdString();
  }
  // The test button exists from the start but stays hidden until Panel1 is double-clicked.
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
  // The page for received messages is hidden, not removed: it still counts among the three, so the
  // query page keeps index 2.
  EXPECT_TRUE(pages->isTabVisible(0));
  EXPECT_FALSE(pages->isTabVisible(1));
  EXPECT_EQ(f.w->liveModel()->columnCount(), 5);
  EXPECT_EQ(f.w->queryList()->model()->columnCount(), 6);

  const QStringList panels{"发送服务", "等待发送数：", "已发送条数", "发送失败数"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f.w->statusPanel(i)->text(), panels[i]);
}

// Covers the way from a button through the service to the status bar, and then from the database
// through a refresh to the list and counters.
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

  // One waiting, two sent and one failed, the numbers the panels must show below. All four share
  // one date, so the state filter alone can narrow the list.
  for (const char* state : {"等待发送", "已发送", "已发送", "发送失败"})
    f.p.db->exec(QStringLiteral("insert into sms_mess (fname, fphone, fmess, fstate, fdatetime) "
                                "values ('客', '13800000001', 'x', ?, '2026-12-15 09:00:00')"),
                 {QString::fromUtf8(state)});
  // Called directly, so the test need not wait for the status timer.
  f.w->service().refreshStatus();
  EXPECT_EQ(f.w->statusPanel(1)->text(), QStringLiteral("等待发送信息为：1"));
  EXPECT_EQ(f.w->statusPanel(2)->text(), QStringLiteral("已发送信息为：2"));
  EXPECT_EQ(f.w->statusPanel(3)->text(), QStringLiteral("发送失败信息为：1"));
  EXPECT_EQ(f.w->liveModel()->rowCount(), 4);

  // The current row survives a reload; the state field narrows the list but not the counters.
  QTableView* live = f.w->liveList();
  // Row 2 has to be a sent one to survive the filter below. Afterwards just rows 0 and 1 are left,
  // so the selection can't be kept by row number; it has to be found again by fid, which is what
  // the comparison with key checks.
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
  // Checked before the resize, because a window is not made smaller than its layout's minimum. A
  // minimum above 1024 x 738 would leave the window larger than the screen.
  EXPECT_LE(f.w->minimumSizeHint().width(), screen.width());
  EXPECT_LE(f.w->minimumSizeHint().height(), screen.height());
  f.w->resize(screen);
  f.w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.w.get()));
  // Six and seven digit counts make the panel texts long, so the widths below are tested with more
  // than the short texts of an empty queue.
  f.w->statusPanel(1)->setText(sms::waitingText(100008));
  f.w->statusPanel(2)->setText(sms::sentText(1234567));
  f.w->statusPanel(3)->setText(sms::failedText(100008));
  // Lets the event loop run the layout again for the new texts before anything is measured.
  QTest::qWait(20);
  EXPECT_EQ(f.w->size(), screen);
  for (QPushButton* b : f.w->findChildren<QPushButton*>()) {
    // Buttons that are not on show have no meaningful place in the window and are skipped.
    if (!b->isVisible()) continue;
    // A button's own position is relative to its parent, so it is mapped to the window before
    // being compared with the window's rectangle.
    const QRect at(b->mapTo(f.w.get(), QPoint(0, 0)), b->size());
    EXPECT_TRUE(f.w->rect().contains(at)) << b->text().toStdString();
    // The caption needs its full width plus 8 pixels; a button squeezed below that would cut its
    // text.
    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 8) << b->text().toStdString();
  }
  for (int i = 0; i < 4; ++i) {
    QLabel* panel = f.w->statusPanel(i);
    EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(panel->text())) << i;
    EXPECT_NE(panel->frameShape(), QFrame::NoFrame) << "a panel's edge shows where the next one begins";
    // The last panel has no right-hand neighbour to compare with.
    if (i < 3) {
      EXPECT_LT(panel->geometry().right(), f.w->statusPanel(i + 1)->geometry().left()) << i;
    }
  }
  // Each list's last column (发送状态) whole within the list, with room for its title.
  for (int page : {0, 2}) {
    // Page 1 is hidden, so just the live list and the query list are measured. Each has to be the
    // current page first, as a page that is not shown may not have been laid out yet.
    f.w->pages()->setCurrentIndex(page);
    QTest::qWait(20);
    // The page widget itself has to be the table; the cast gives null for anything else and the
    // assertion ends the test there.
    auto* list = qobject_cast<QTableView*>(f.w->pages()->currentWidget());
    ASSERT_NE(list, nullptr);
    QHeaderView* header = list->horizontalHeader();
    const int last = list->model()->columnCount() - 1;
    const QString title = list->model()->headerData(last, Qt::Horizontal).toString();
    // The column's left edge in the viewport plus its width is its right edge. If that lies beyond
    // the viewport, the user would have to scroll sideways to see the state.
    EXPECT_LE(header->sectionViewportPosition(last) + header->sectionSize(last), list->viewport()->width()) << page;
    EXPECT_GE(header->sectionSize(last), header->fontMetrics().horizontalAdvance(title) + 8) << page;
    // The cells need room as well as the title: 等待发送 stands for the state texts shown in this
    // column.
    EXPECT_GE(header->sectionSize(last), header->fontMetrics().horizontalAdvance("等待发送") + 8) << page;
  }
  f.w->pages()->setCurrentIndex(0);
  QDir().mkpath(SCREENSHOT_DIR);
  // The picture is saved with the first page in front, for looking at by eye; the test checks just
  // that saving worked.
  EXPECT_TRUE(f.w->grab().save(SCREENSHOT_DIR "/textpost-1024x768.png"));
}

// Uses a line edit's context menu and a message box because their texts come from Qt, not from
// this program. The widgets are made after the translator is installed, so they take up its texts
// as they are built.
TEST(MainWindow, QtOwnTextsSpeakChinese) {
  QTranslator* t = common::installQtTranslations();
  ASSERT_NE(t, nullptr) << "qt6-translations-l10n";
  QLineEdit edit;
  // createStandardContextMenu() hands the menu to the caller, who has to delete it.
  std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  QStringList entries;
  for (QAction* a : menu->actions()) entries << a->text();
  EXPECT_TRUE(entries.join("|").contains("粘贴")) << entries.join("|").toStdString();
  QMessageBox box(QMessageBox::Question, "系统提示", "?", QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "取消");
  // Taken out before it is deleted, so the application holds no dangling translator and later
  // tests start without it.
  QCoreApplication::removeTranslator(t);
  delete t;
}

TEST(MainWindow, ABoxIsWideEnoughForItsCaption) {
  common::MessageBoxOperator op;
  int width = 0, needed = 0;
  // Armed before inform(), which does not return until the box is closed; the timer fires inside
  // the box's own event loop.
  QTimer::singleShot(50, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    width = box->width();
    // The caption beside a title bar's icon and buttons.
    needed = box->fontMetrics().horizontalAdvance(box->windowTitle()) + 150;
    box->button(QMessageBox::Ok)->click();
  });
  // The message is a single character, so the box would come out narrow if its width followed the
  // message alone; the caption has to widen it.
  op.inform("信息发送平台", "1");
  EXPECT_GE(width, needed);
}

// The failed start-up's box: OK and Cancel, the reason under the message, Roomlink's with the stop
// icon and Textpost's with the information icon; the reason also goes to standard error.
TEST(MainWindow, StartUpFailureBoxShowsTheReasonWithOkAndCancel) {
  // The two cases differ in icon and in the button pressed, so the report is seen to return after
  // Cancel as well as after OK.
  const struct {
    common::Operator::Icon icon;
    QMessageBox::Icon shown;
    bool pressOk;
  } cases[] = {{common::Operator::Icon::Stop, QMessageBox::Critical, true},
               {common::Operator::Icon::Information, QMessageBox::Information, false}};
  for (const auto& c : cases) {
    common::MessageBoxOperator op;
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool seen = false;
    // A repeating timer, since the moment the box appears is not known: ticks that find no box do
    // nothing and the next one tries again 10 ms later.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Another tick may come while the box is closing; seen keeps it from reading and clicking a
      // second time.
      if (!box || seen) return;
      seen = true;
      // The values are copied out here because the box is closed by the time the report returns
      // and the checks run.
      caption = box->windowTitle();
      text = box->text();
      icon = box->icon();
      buttons = box->standardButtons();
      box->button(c.pressOk ? QMessageBox::Ok : QMessageBox::Cancel)->click();
    });
    poll.start(10);
    common::reportStartUpFailure(op, lcTextpost(), QStringLiteral("unable to open database file"), c.icon);
    // Without this, a box that never appeared would show up below as a row of confusing mismatches
    // on empty values.
    ASSERT_TRUE(seen);
    EXPECT_EQ(caption, "系统提示");
    EXPECT_TRUE(text.startsWith(common::kConnectFailed)) << text.toStdString();
    EXPECT_TRUE(text.contains("unable to open database file")) << text.toStdString();
    EXPECT_EQ(icon, c.shown);
    EXPECT_EQ(buttons, QMessageBox::Ok | QMessageBox::Cancel);
  }
}

// On a machine under C.UTF-8 (a service, a fresh install) the file chooser speaks Chinese like
// the rest: Qt's texts, the folder and file types, the sizes, and the calendar's names.
TEST(MainWindow, TheFileChooserAndCalendarsSpeakChineseUnderTheCLocale) {
  // A default-constructed QLocale is a copy of the current default, kept so the last line can put
  // it back.
  const QLocale before;
  // Set before the translations are installed, so the Chinese checked below can't come from the
  // locale of the machine running the test.
  QLocale::setDefault(QLocale::c());
  QTranslator* t = common::installQtTranslations();
  ASSERT_NE(t, nullptr) << "qt6-translations-l10n";
  QTemporaryDir dir;
  QDir(dir.path()).mkdir("sub");
  QFile numbers(dir.filePath("numbers.txt"));
  ASSERT_TRUE(numbers.open(QIODevice::WriteOnly));
  // 2048 bytes are exactly 2 x 1024, which the size column must show as "2.0 KB".
  numbers.write(QByteArray(2048, '1'));
  numbers.close();

  std::unique_ptr<QFileDialog> chooser(common::makeFileChooser(nullptr, "读取号码文件", "所有文件 (*)"));
  chooser->setDirectory(dir.path());
  chooser->show();
  auto* files = chooser->findChild<QFileSystemModel*>();
  ASSERT_NE(files, nullptr);
  // The file system model gathers file details in the background, so a type can be empty at first.
  // The test waits up to 5 seconds for both the file and the folder before it reads any text.
  QTRY_VERIFY_WITH_TIMEOUT(!files->type(files->index(dir.filePath("numbers.txt"))).isEmpty() &&
                               !files->type(files->index(dir.filePath("sub"))).isEmpty(),
                           5000);
  QTest::qWait(100);
  QStringList shown;
  // Collects just what is on show; hidden helper widgets may carry texts the user never sees.
  for (QLabel* l : chooser->findChildren<QLabel*>())
    if (l->isVisible()) shown << l->text();
  for (QAbstractButton* b : chooser->findChildren<QAbstractButton*>())
    if (b->isVisible()) shown << b->text() << b->toolTip();
  auto* details = chooser->findChild<QTreeView*>("treeView");
  ASSERT_NE(details, nullptr);
  // The indexes below are taken from the view's own model and root, as an index is valid only in
  // the model that made it, and files need not be that model.
  QAbstractItemModel* listed = details->model();
  for (int c = 0; c < listed->columnCount(); ++c) shown << listed->headerData(c, Qt::Horizontal).toString();
  const QModelIndex root = details->rootIndex();
  for (int r = 0; r < listed->rowCount(root); ++r)
    for (int c = 0; c < listed->columnCount(root); ++c) shown << listed->index(r, c, root).data().toString();
  const QString all = shown.join("|");
  EXPECT_TRUE(all.contains("文件夹")) << all.toStdString();
  EXPECT_TRUE(all.contains("2.0 KB")) << all.toStdString();
  // One leftover English word is enough to fail. The search is case sensitive, so the wanted "2.0
  // KB" does not trip over the unwanted "kB".
  for (const char* english : {"Folder", "KiB", "kB", "bytes", "plain text", "Look in", "File name", "Files of type",
                              "&Open", "Cancel", "Date Modified", "Size"})
    EXPECT_FALSE(all.contains(QLatin1String(english))) << english << " in " << all.toStdString();

  // Its names come from the widget's locale, not from translated strings, so the calendar is
  // checked separately. Day 1 is Monday in QLocale.
  QCalendarWidget calendar;
  EXPECT_EQ(calendar.locale().monthName(1), "一月");
  EXPECT_EQ(calendar.locale().dayName(1, QLocale::ShortFormat), "周一");

  // The chooser goes first, while the translator it was built with is still installed; then the
  // translator, and the default locale last.
  chooser.reset();
  QCoreApplication::removeTranslator(t);
  delete t;
  QLocale::setDefault(before);
}
