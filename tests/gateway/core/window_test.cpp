/*
 * Drives the gateway's main window through simulated clicks, keys and tray signals, then checks
 * what it writes to its console, to the database and over UDP. A test either builds the Window
 * fixture or, where the port, the settings or the operator must differ, sets up the same parts by
 * hand. Either way the settings are written first, the listen address is set next, and startUp
 * comes last. Questions and messages go to a scripted operator whose answers are loaded before the
 * click that needs them. The head office test uses real message boxes instead, and a timer presses
 * their button.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QUdpSocket>
#include <functional>

#include "common/error_text.h"
#include "common/message_box_operator.h"
#include "gateway/app/frmmain.h"
#include "gateway/commands/command_table.h"
#include "gateway/core/reply.h"
#include "store/config.h"
#include "store/gbk.h"
#include "tests/support/gateway_harness.h"

namespace {

// Member order matters on teardown: members are destroyed in reverse, so the window goes before
// the operator, the settings and the database it was built on.
struct Window {
  TempParlour p{true};
  store::IniFile ini{p.path(QStringLiteral("connect.ini"))};
  ScriptedOperator op;
  std::unique_ptr<roomlink::Tfmmain> w;
  QUdpSocket terminal;  // the terminal port of the demo rooms' address

  // A constructor cannot use the ASSERT macros, because they return from the function. A failed
  // startUp is therefore recorded as a failure, but the test body still runs.
  Window() {
    // Port 0 lets the system pick a free port. The bind has to come before the terminalport
    // setting is written, since localPort() knows the number only afterwards.
    terminal.bind(QHostAddress::LocalHost, 0);
    ini.write(QStringLiteral("connectstring"), p.connectString());
    ini.write(QStringLiteral("gatewayport"), QString::number(freeUdpPort()));
    ini.write(QStringLiteral("terminalport"), QString::number(terminal.localPort()));
    w = std::make_unique<roomlink::Tfmmain>(p.clock, op, gateway::commandTable());
    w->service().setListenAddress(QHostAddress::LocalHost);
    EXPECT_TRUE(w->startUp(ini, p.path(QStringLiteral("roomlink"))));
    w->show();
  }
  // The search covers the whole widget tree below the window and matches on object name and type.
  // A missing name is recorded as a failure and null comes back, so a test that wants to stop
  // there needs its own ASSERT.
  template <class T>
  T* child(const char* name) {
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  // Splitting an empty text still gives one empty entry, so last() is valid before anything has
  // been written.
  QStringList memo() { return child<QPlainTextEdit>("Memo1")->toPlainText().split(QLatin1Char('\n')); }
  // The action is looked up below the menu, so it has to be a child of PopupMenu1 and not just be
  // added to it.
  QAction* menuAction(const char* name) { return child<QMenu>("PopupMenu1")->findChild<QAction*>(QLatin1String(name)); }
};

}  // namespace

TEST(MainWindow, PanelButtonsAndWhichAreReady) {
  Window t;
  EXPECT_EQ(t.w->windowTitle(), QStringLiteral("房态版数据采集"));
  const struct {
    const char* name;
    const char* text;
    bool enabled;
  } buttons[] = {
      {"Button1", "开始采集", true},         {"Button2", "关闭采集", true},     {"Button3", "缺技师自动排钟", true},
      {"Button4", "项目下载", true},         {"Button5", "系统设置", true},     {"Button6", "退出采集", true},
      {"Button7", "手动重置技师排位", true}, {"Button8", "设置交换机IP", true},
  };
  for (const auto& b : buttons) {
    QPushButton* button = t.child<QPushButton>(b.name);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QString::fromUtf8(b.text)) << b.name;
    EXPECT_EQ(button->isEnabled(), b.enabled) << b.name;
  }
}

TEST(MainWindow, StartAndStopCollectionWriteTheirLines) {
  Window t;
  EXPECT_FALSE(t.w->service().collecting());
  QTest::mouseClick(t.child<QPushButton>("Button1"), Qt::LeftButton);
  EXPECT_TRUE(t.w->service().collecting());
  EXPECT_EQ(t.memo().last(), QStringLiteral("数据采集已开启"));
  QTest::mouseClick(t.child<QPushButton>("Button2"), Qt::LeftButton);
  EXPECT_FALSE(t.w->service().collecting());
  EXPECT_EQ(t.memo().last(), QStringLiteral("数据采集关闭"));
  QTest::mouseClick(t.child<QPushButton>("Button3"), Qt::LeftButton);
  EXPECT_EQ(t.memo().last(), QStringLiteral("开启技师自动下班以及自动圈牌"));
}

TEST(MainWindow, ResetRankingButtonAsksAndShowsAnErrorInABox) {
  Window t;
  t.p.db->exec(QStringLiteral("update zy_yg set fjl = '3'"));
  // One refusal means one question and no update: all 46 rows keep the marker '3' set above.
  t.op.answers = {false};
  QTest::mouseClick(t.child<QPushButton>("Button7"), Qt::LeftButton);
  EXPECT_EQ(t.p.db->value(QStringLiteral("select count(*) from zy_yg where fjl = '3'")), QStringLiteral("46"));
  // A full run asks twice, here yes and then no. The no leaves the success line in place as the
  // last one. With the refusal before it, that makes the 3 questions counted below.
  t.op.answers = {true, false};
  QTest::mouseClick(t.child<QPushButton>("Button7"), Qt::LeftButton);
  EXPECT_EQ(t.memo().last(), QStringLiteral("更换技师班次成功！"));
  EXPECT_EQ(t.p.db->value(QStringLiteral("select count(*) from zy_yg where fjl = '3'")), QStringLiteral("0"));
  EXPECT_EQ(t.op.asked.size(), 3);
  // A failing statement: the operator is told in Chinese (the reason goes to the log), nothing is logged as done.
  t.p.db->exec(QStringLiteral(
      "create trigger fjl_fails before update of fjl on zy_yg begin select raise(abort, 'locked by the desk'); end"));
  t.op.answers = {true, false};
  QTest::mouseClick(t.child<QPushButton>("Button7"), Qt::LeftButton);
  // Messages are recorded as "title|text". This is the first one in the test, so neither the
  // refusal nor the successful run told the operator anything.
  ASSERT_EQ(t.op.told.size(), 1);
  EXPECT_TRUE(t.op.told[0].startsWith(QStringLiteral("系统提示|"))) << t.op.told[0].toStdString();
  EXPECT_EQ(t.op.told[0], QStringLiteral("系统提示|") + common::kDatabaseFailed);
  // The count is still 1, from the successful run, which shows that the failed run added no
  // success line.
  EXPECT_EQ(t.memo().filter(QStringLiteral("更换技师班次成功！")).size(), 1);
}

TEST(MainWindow, DoubleClickOnThePanelTogglesTheNetworkSetup) {
  Window t;
  QWidget* panel = t.child<QWidget>("Panel1");
  const char* hidden[] = {"Edit1", "Edit2", "Edit3", "Edit4", "Button8"};
  // The first double click shows the fields and the second hides them again. isVisible() is true
  // only if the parents are visible too, which is why the fixture shows the window.
  for (bool shown : {true, false}) {
    // The explicit point is 3 pixels in from the top right corner; without one, QTest would click
    // the centre of the panel.
    QTest::mouseDClick(panel, Qt::LeftButton, {}, QPoint(panel->width() - 3, 3));
    for (const char* name : hidden) EXPECT_EQ(t.child<QWidget>(name)->isVisible(), shown) << name;
  }
  QLineEdit* edit = t.child<QLineEdit>("Edit1");
  edit->setVisible(true);
  // The second double click left the field hidden, so it is shown again before typing. Of the 13
  // keys typed, the letter and the trailing blank are dropped, which leaves the 11 characters of
  // 192.168.1.5.
  QTest::keyClicks(edit, QStringLiteral("192.168.a1.5 "));
  EXPECT_EQ(edit->text(), QStringLiteral("192.168.1.5"));
}

TEST(MainWindow, NetworkSetupButtonSendsTheTypedSettings) {
  Window t;
  // Collection is started first so that the check near the end means something: sending the
  // settings has to turn it off.
  QTest::mouseClick(t.child<QPushButton>("Button1"), Qt::LeftButton);
  QTest::mouseDClick(t.child<QWidget>("Panel1"), Qt::LeftButton, {},
                     QPoint(t.child<QWidget>("Panel1")->width() - 3, 3));
  const char* typed[][2] = {
      {"Edit1", "127.0.0.1"}, {"Edit2", "10.0.0.9"}, {"Edit3", "10.0.0.1"}, {"Edit4", "10.0.0.2"}};
  for (const auto& f : typed) QTest::keyClicks(t.child<QLineEdit>(f[0]), QString::fromLatin1(f[1]));
  QTest::mouseClick(t.child<QPushButton>("Button8"), Qt::LeftButton);
  // The fields do not go out in their order on the panel: Edit2 comes first, then Edit4, then
  // 8080, then Edit3, then the mask. Neither 8080 nor the mask is typed. Edit1 is missing from the
  // text; it holds the address on which the terminal socket listens.
  EXPECT_EQ(awaitDatagram(t.terminal), QByteArray("c0#10.0.0.9#10.0.0.2#8080#10.0.0.1#255.255.255.0#"));
  EXPECT_FALSE(t.w->service().collecting());
  EXPECT_EQ(t.op.told, QStringList{QStringLiteral("信息|IP地址设置成功")});
}

TEST(MainWindow, MenuDownloadButtonAsksThenSendsTheMenu) {
  Window t;
  t.op.answers = {true};
  QTest::mouseClick(t.child<QPushButton>("Button4"), Qt::LeftButton);
  EXPECT_TRUE(awaitDatagram(t.terminal).startsWith("z0#04#001002003004#"));
  // The whole console is searched, not just its last line, so the download may write more lines
  // after this one.
  EXPECT_TRUE(t.memo().contains(QStringLiteral("数据采集关闭，可以开始项目下载")));
}

TEST(MainWindow, SettingsButtonOpensTheDialogThatSavesACircleWindow) {
  Window t;
  QString title;
  // Has to be armed before the click on Button5, because that click does not return until the
  // dialog closes. The timer then fires inside the dialog's own event loop. An ASSERT in here
  // leaves only the lambda, not the test.
  QTimer::singleShot(0, [&] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    title = d->windowTitle();
    d->findChild<QTimeEdit*>(QStringLiteral("wbeqptime"))->setTime(QTime(20, 15));
    // Both buttons are looked up below the dialog, so these are not the main window's Button1 and
    // Button2. The first saves the time, the second closes the dialog and lets the outer click
    // return.
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("Button2")), Qt::LeftButton);
  });
  QTest::mouseClick(t.child<QPushButton>("Button5"), Qt::LeftButton);
  EXPECT_EQ(title, QStringLiteral("数据采集-自动圈牌设置"));
  EXPECT_EQ(t.ini.read(QStringLiteral("wbeqptime")), QStringLiteral("20:15:00"));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// "打开主界面" and a click on the icon bring the window back in front and active, from hidden,
// minimised, and minimised from maximised (which comes back maximised).
TEST(MainWindow, TheIconAndItsMenuBringTheWindowBackFromEveryState) {
  const struct {
    const char* from;
    std::function<void(roomlink::Tfmmain*, QPushButton*)> leave;
    bool maximised;
  } states[] = {
      {"hidden", [](roomlink::Tfmmain*, QPushButton* hide) { QTest::mouseClick(hide, Qt::LeftButton); }, false},
      {"minimised", [](roomlink::Tfmmain* w, QPushButton*) { w->showMinimized(); }, false},
      {"minimised from maximised",
       [](roomlink::Tfmmain* w, QPushButton*) {
         w->showMaximized();
         // Minimising keeps the maximised flag in the window state, so clearing the minimised flag
         // later brings the window back maximised.
         w->showMinimized();
       },
       true},
  };
  const struct {
    const char* how;
    std::function<void(Window&)> bringBack;
  } ways[] = {
      {"打开主界面", [](Window& t) { t.menuAction("N1")->trigger(); }},
      {"click", [](Window& t) { emit t.child<QSystemTrayIcon>("TrayIcon1")->activated(QSystemTrayIcon::Trigger); }},
      {"double-click",
       [](Window& t) { emit t.child<QSystemTrayIcon>("TrayIcon1")->activated(QSystemTrayIcon::DoubleClick); }},
  };
  for (const auto& s : states)
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(s.from) + " / " + way.how);
      // Each of the 3 × 3 combinations gets a fresh window, so no state carries over from the one
      // before; the trace above names the combination in a failure.
      Window t;
      // With a notification area reported, Button6 hides the window; without one it would only
      // minimise it, and the "hidden" case would not be tested.
      t.w->setTrayCheck([] { return true; });
      QWidget other;  // something else is in front meanwhile
      s.leave(t.w.get(), t.child<QPushButton>("Button6"));
      other.show();
      other.activateWindow();
      QTest::qWait(20);
      ASSERT_TRUE(!t.w->isVisible() || t.w->isMinimized());
      way.bringBack(t);
      // Activation arrives through the event loop, so it is polled for up to 2 seconds instead of
      // being checked at once.
      EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == t.w.get(); }, 2000));
      EXPECT_TRUE(t.w->isVisible());
      EXPECT_FALSE(t.w->isMinimized());
      EXPECT_EQ(t.w->isMaximized(), s.maximised);
    }
}

TEST(MainWindow, HideShowAndTheTwoWaysToEnd) {
  Window t;
  t.w->setTrayCheck([] { return true; });
  QSignalSpy ending(t.w.get(), &roomlink::Tfmmain::programEnding);
  QTest::mouseClick(t.child<QPushButton>("Button6"), Qt::LeftButton);
  EXPECT_FALSE(t.w->isVisible());
  t.menuAction("N1")->trigger();
  EXPECT_TRUE(t.w->isVisible());

  // One answer for each way out: closing the window uses the first, the menu entry N3 the second.
  // The list of questions below has exactly these two, so hiding and showing the window asked
  // nothing.
  t.op.answers = {false, false};
  t.w->close();
  t.menuAction("N3")->trigger();
  EXPECT_TRUE(t.w->isVisible()) << "Cancel keeps the window";
  EXPECT_EQ(t.op.asked, (QStringList{QStringLiteral("系统提示|您确定要关闭数据采集吗？"),
                                     QStringLiteral("系统提示|数据采集关闭将导致刷卡器无法使用，是否退出？")}));
  EXPECT_EQ(ending.size(), 0);

  t.op.answers = {true};
  t.menuAction("N3")->trigger();
  EXPECT_EQ(ending.size(), 1);
  // The first window has already announced its end, so closing with a yes is tried on a second one
  // with its own spy.
  Window u;
  QSignalSpy closing(u.w.get(), &roomlink::Tfmmain::programEnding);
  u.op.answers = {true};
  u.w->close();
  EXPECT_FALSE(u.w->isVisible());
  EXPECT_EQ(closing.size(), 1);
}

// The tests need their own main because widgets require a QApplication. The platform has to be set
// before that object is built, since it is read then. Tests defined below main run as well: they
// register during static initialisation, before main starts.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

TEST(MainWindow, StartCollectionOnATakenPortNamesThePort) {
  TempParlour p{true};
  QUdpSocket holder;  // another program on the gateway port
  // The socket stays bound until the test ends. The fixture is not used here because it would
  // choose a free port.
  ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, 0));
  store::IniFile ini{p.path(QStringLiteral("connect.ini"))};
  ini.write(QStringLiteral("connectstring"), p.connectString());
  ini.write(QStringLiteral("gatewayport"), QString::number(holder.localPort()));
  ScriptedOperator op;
  roomlink::Tfmmain w(p.clock, op, gateway::commandTable());
  w.service().setListenAddress(QHostAddress::LocalHost);
  // Starting up succeeds although the port is taken; the clash shows only when collection is
  // started.
  ASSERT_TRUE(w.startUp(ini, p.path(QStringLiteral("roomlink"))));
  QPushButton* start = w.findChild<QPushButton*>(QStringLiteral("Button1"));
  ASSERT_NE(start, nullptr);
  QTest::mouseClick(start, Qt::LeftButton);
  EXPECT_EQ(op.told, QStringList{QStringLiteral("系统提示|端口 %1 已被占用，无法开始采集").arg(holder.localPort())});
  EXPECT_FALSE(w.service().collecting());
}

TEST(MainWindow, ASettingThatDoesNotReadIsShownOnTheConsoleAndInABox) {
  TempParlour p{true};
  store::IniFile ini{p.path(QStringLiteral("connect.ini"))};
  ini.write(QStringLiteral("connectstring"), p.connectString());
  ini.write(QStringLiteral("gatewayport"), QString::number(freeUdpPort()));
  ini.write(QStringLiteral("ftqxd"), QString());
  // There is no hour 25, so this value cannot be read as a time and the default 22:00:00 named in
  // the message below applies.
  ini.write(QStringLiteral("zbxbtime"), QStringLiteral("25:00"));
  ScriptedOperator op;
  roomlink::Tfmmain w(p.clock, op, gateway::commandTable());
  w.service().setListenAddress(QHostAddress::LocalHost);
  ASSERT_TRUE(w.startUp(ini, p.path(QStringLiteral("roomlink"))));
  const QString minutes = QStringLiteral("connect.ini 中 ftqxd=\"\" 不是整数分钟数，改正之前技师下钟都会出错");
  const QString time = QStringLiteral("connect.ini 中 zbxbtime=\"25:00\" 不是时间（HH:mm:ss），使用默认值 22:00:00");
  const QStringList console =
      w.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText().split(QLatin1Char('\n'));
  EXPECT_TRUE(console.contains(minutes));
  EXPECT_TRUE(console.contains(time));
  // Both complaints share a single box, the time first and the minutes on the next line, while the
  // console has each on a line of its own.
  ASSERT_EQ(op.told.size(), 1);
  EXPECT_TRUE(op.told[0].startsWith(QStringLiteral("系统提示|") + time + QLatin1Char('\n') + minutes))
      << op.told[0].toStdString();
}

TEST(MainWindow, WithoutANotificationAreaExitMinimisesAndSaysSo) {
  Window t;
  t.w->setTrayCheck([] { return false; });
  QTest::mouseClick(t.child<QPushButton>("Button6"), Qt::LeftButton);
  // Qt counts a minimised window as visible, so this check and the next one hold together.
  EXPECT_TRUE(t.w->isVisible()) << "nothing could show it again";
  EXPECT_TRUE(t.w->isMinimized());
  EXPECT_EQ(t.memo().last(), roomlink::Tfmmain::kMinimizedNoTray);
  QTest::mouseClick(t.child<QPushButton>("Button1"), Qt::LeftButton);
  EXPECT_TRUE(t.w->service().collecting());
}

TEST(MainWindow, FitsA1024x768ScreenWithWholeAddressFields) {
  Window t;
  const QSize screen(1024, 768 - 30);
  QWidget* panel = t.child<QWidget>("Panel1");
  // The address fields have to be showing before anything is measured, because a layout leaves
  // hidden widgets out of its minimum size.
  QTest::mouseDClick(panel, Qt::LeftButton, {}, QPoint(panel->width() - 3, 3));
  EXPECT_LE(t.w->minimumSizeHint().width(), screen.width());
  EXPECT_LE(t.w->minimumSizeHint().height(), screen.height());
  t.w->resize(screen);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(t.w.get()));
  QTest::qWait(20);
  EXPECT_EQ(t.w->size(), screen);
  const char* addresses[] = {"255.255.255.255", "192.168.1.50", "192.168.1.1", "192.168.1.5"};
  for (int i = 0; i < 4; ++i) {
    // Gives "Edit1" to "Edit4" for i from 0 to 3. The temporary byte array lives until the end of
    // the full statement, so the pointer stays valid during the call.
    QLineEdit* edit = t.child<QLineEdit>(QStringLiteral("Edit%1").arg(i + 1).toLatin1().constData());
    ASSERT_TRUE(edit->isVisible());
    edit->setText(QString::fromLatin1(addresses[i]));
    // Every field is measured against the widest address, whatever text it holds, plus 12 pixels.
    EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(QStringLiteral("255.255.255.255")) + 12) << i;
  }
  for (QPushButton* b : t.w->findChildren<QPushButton*>()) {
    if (!b->isVisible()) continue;
    // A button's position is relative to its parent, so it is converted to window coordinates
    // before it is compared with the window's rectangle.
    const QRect at(b->mapTo(t.w.get(), QPoint(0, 0)), b->size());
    EXPECT_TRUE(t.w->rect().contains(at)) << b->text().toStdString();
    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 8) << b->text().toStdString();
  }
  // SCREENSHOT_DIR has to be a string literal, as it is joined to the file name at compile time.
  // Saving does not create folders, so the path is made first.
  QDir().mkpath(SCREENSHOT_DIR);
  EXPECT_TRUE(t.w->grab().save(SCREENSHOT_DIR "/roomlink-1024x768.png"));
}

namespace {

// A Qt message handler is a plain function and cannot capture anything, so the list it fills is
// reached through this pointer. While it is null, messages are dropped.
QStringList* windowWarnings = nullptr;
void keepWindowWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (windowWarnings && type >= QtWarningMsg) windowWarnings->append(text);
}

}  // namespace

// The head office out of reach while a guest asks for a code, with the window's own operator: the
// real box "获取会员数据失败！" opens only after the commit and the reply, holds no lock while the
// operator reads it, and a timer tick meanwhile rolls nothing back.
TEST(MainWindow, HeadOfficeFailureBoxOpensAfterTheReplyAndHoldsNothing) {
  TempParlour p{true};
  p.db->exec(QStringLiteral("update zy_dm set fzd = ?, fdm = '01'"), {QStringLiteral("是")});
  p.db->exec(
      QStringLiteral("insert into zy_dtsset (fip, fdatabase, fuser, fpwd) values ('127.0.0.1,1', 'hq', 'sa', 'x')"));
  p.db->exec(
      QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fstate) values ('100101', '足疗101', '未结账')"));
  QUdpSocket terminal;
  ASSERT_TRUE(terminal.bind(QHostAddress::LocalHost, 0));
  store::IniFile ini{p.path(QStringLiteral("connect.ini"))};
  ini.write(QStringLiteral("connectstring"), p.connectString());
  ini.write(QStringLiteral("gatewayport"), QString::number(freeUdpPort()));
  ini.write(QStringLiteral("terminalport"), QString::number(terminal.localPort()));
  common::MessageBoxOperator op;
  roomlink::Tfmmain w(p.clock, op, gateway::commandTable());
  w.service().setListenAddress(QHostAddress::LocalHost);
  ASSERT_TRUE(w.startUp(ini, p.path(QStringLiteral("roomlink"))));
  w.show();
  w.service().startCollection();
  // A separate connection, so a lock held by the gateway would block it. The short lock wait turns
  // such a lock into a quick exception instead of a long stall.
  std::unique_ptr<store::Db> desk = store::Db::open(p.connectString(), p.clock);  // the front desk beside it
  desk->setLockWait(100);

  // The timer only notes what it sees here, and the checks follow once the exchange is over. If no
  // box ever opens, the flags stay false and the checks fail.
  struct {
    bool shown = false, replyFirst = false, deskWrote = false;
    QString caption, text, records;
  } box;
  // The real box blocks the code that opened it, but its event loop still runs timers. This one
  // looks every 20 ms for an open message box, inspects it and closes it.
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!b || box.shown) return;
    // Set before any other work, so that a later timeout cannot inspect the box a second time.
    box.shown = true;
    box.caption = b->windowTitle();
    box.text = b->text();
    // Only asks whether a datagram is waiting and does not read it, so the reply is still there
    // for the comparison at the end.
    box.replyFirst = terminal.hasPendingDatagrams();
    box.records = desk->value(QStringLiteral("select count(*) from zy_cmdata"));
    // Setting a column to itself needs the write lock but changes no data. An exception leaves
    // deskWrote false, which the test reports later; it must not escape into Qt's event loop.
    try {
      store::Db::Transaction t(*desk);
      desk->exec(QStringLiteral("update zy_dm set fhjxd = fhjxd"));
      t.commit();
      box.deskWrote = true;
    } catch (const std::exception&) {
    }
    w.service().schedulerTimer().tick();  // a tick while the operator reads the box
    QTest::mouseClick(b->button(QMessageBox::Ok), Qt::LeftButton);
  });
  watch.start();

  QStringList seen;
  // The list is set before the handler is installed. Both are undone before the ASSERT on
  // finished, so an early return cannot leave the handler pointing at a list that no longer
  // exists.
  windowWarnings = &seen;
  const QtMessageHandler previous = qInstallMessageHandler(keepWindowWarnings);
  // The spy exists before the request is sent, so the signal cannot be missed. The wait runs the
  // event loop in which the request, the box and the watch timer are all handled.
  QSignalSpy done(&w.service().udp(), &gateway::UdpServer::datagramDone);
  const QByteArray request = "101#0#09#0#P0001#13700000001#";
  terminal.writeDatagram(request, QHostAddress::LocalHost, w.service().udp().localPort());
  const bool finished = done.wait(15000);
  qInstallMessageHandler(previous);
  windowWarnings = nullptr;
  ASSERT_TRUE(finished);

  EXPECT_TRUE(box.shown);
  EXPECT_EQ(box.caption, QStringLiteral("系统提示"));
  EXPECT_EQ(box.text, QStringLiteral("获取会员数据失败！"));
  EXPECT_TRUE(box.replyFirst) << "the reply goes out before the box opens";
  EXPECT_EQ(box.records, QStringLiteral("1")) << "the exchange is committed before the box opens";
  EXPECT_TRUE(box.deskWrote) << "the front desk writes while the box is open";
  EXPECT_EQ(awaitDatagram(terminal),
            gateway::frameReply(request, gateway::refused(QStringLiteral("会员不存在请退出"))));
  // The first read took the waiting reply; an empty result after this short wait shows that no
  // second one followed.
  EXPECT_EQ(awaitDatagram(terminal, 300), QByteArray()) << "one reply only";
  EXPECT_EQ(p.db->rows(QStringLiteral("select fjscode, fstate from zy_cmdata")),
            (QList<store::Row>{{QString::fromLatin1(request), QStringLiteral("发送成功")}}));
  EXPECT_TRUE(seen.filter(QStringLiteral("left open")).isEmpty()) << seen.join(QLatin1Char('\n')).toStdString();
}
