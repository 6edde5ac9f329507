#include <gtest/gtest.h>

#include <QTimer>

#include <QElapsedTimer>

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "common/error_text.h"
#include "sms/app/frmmain.h"
#include "sms/app/message_table_model.h"
#include "sms/service/gateway_client.h"
#include "store/config.h"
#include "tests/sms/desk_support.h"
#include "tests/sms/sms_support.h"
#include "tests/support/lock_holder.h"
#include "tests/support/temp_parlour.h"
#include "tests/support/textpost_window.h"

namespace {

// The window shown and active, with the desk's own helpers.
struct Desk : TextpostWindow {
  explicit Desk(sms::GatewayAddress at = nowhere(), Boxes boxes = Boxes::Scripted, sms::GatewayTimeouts timeouts = {})
      : TextpostWindow(at, boxes, timeouts) {
    w->show();
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
  }
  template <class T>
  T* find(const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  void click(const char* text) { QTest::mouseClick(w->button(QString::fromUtf8(text)), Qt::LeftButton); }
  // "测试信息" answers once its call is back.
  void testSend() {
    click("测试信息");
    EXPECT_TRUE(QTest::qWaitFor([this] { return !w->testSendInFlight(); }, 15000));
  }
  QString add(const char* name, const char* phone, const char* state, int fcount = 0) {
    p.db->exec(QStringLiteral("insert into sms_mess (fname, fphone, fmess, fstate, fcount, fdatetime, ftype, fadg) "
                              "values (?, ?, '原文', ?, ?, '2026-12-15 09:00:00', '通知', '676766')"),
               {QString::fromUtf8(name), QString::fromUtf8(phone), QString::fromUtf8(state), fcount});
    return p.db->value("select max(fid) from sms_mess");
  }
  // Loads the live list and makes the row with this fid current.
  void pick(const QString& fid) {
    w->service().refreshStatus();
    const int row = w->liveModel()->indexOfKey(fid);
    ASSERT_GE(row, 0);
    w->liveList()->setCurrentIndex(w->liveModel()->index(row, 0));
  }
  QString column(const QString& fid, const char* col) {
    return p.db->value(QStringLiteral("select %1 from sms_mess where fid = ?").arg(QLatin1String(col)), {fid});
  }
};

}  // namespace

TEST(DeskMessageList, AddChecksRequiredFieldsThenQueuesWhatTheServiceSends) {
  SimProcess sim;
  Desk d(sim.address());
  ScriptedOperator& boxes = d.op;
  auto* phone = d.find<QLineEdit>("Edit2");
  auto* mess = d.find<QPlainTextEdit>("Memo1");

  // Refusals: the label and the text, focus in the empty field, nothing inserted.
  const struct {
    const char* phone;
    const char* mess;
    const char* box;
    QWidget* focus;
  } refusals[] = {{"", "您好", "系统提示|电话：不能为空，请输入内容", phone},
                  {"13800000001", "", "系统提示|发送内容：不能为空，请输入内容", mess}};
  for (const auto& r : refusals) {
    // Both fields are set each time, so exactly one is empty and the expected focus is that field.
    phone->setText(QString::fromUtf8(r.phone));
    mess->setPlainText(QString::fromUtf8(r.mess));
    d.click("新增发送");
    // value(0) gives an empty string if no box came up, so the check fails without reading past
    // the end.
    EXPECT_EQ(boxes.seen.value(0), QString::fromUtf8(r.box));
    // The window's focus child (the box took the activation for a moment).
    EXPECT_EQ(d.w->focusWidget(), r.focus);
    boxes.seen.clear();
  }
  EXPECT_EQ(d.p.db->value("select count(*) from sms_mess"), "0");

  d.find<QLineEdit>("Edit1")->setText("王先生");
  phone->setText("13800000001");
  mess->setPlainText("您好");
  d.find<QComboBox>("ComboBox1")->setEditText("通知");
  d.click("新增发送");
  EXPECT_EQ(boxes.seen, QStringList{"系统提示|信息保存成功"});
  const QList<store::Row> rows =
      d.p.db->rows("select fname, fphone, fstate, fmess, fdatetime, ftype, fadg from sms_mess");
  ASSERT_EQ(rows.size(), 1);
  // The time is the fixture's clock and the state is the one the service looks for; 676766 marks
  // these rows where the import and the group send write 411623.
  EXPECT_EQ(rows[0],
            (store::Row{"王先生", "13800000001", "等待发送", "您好", "2026-12-15 14:00:00", "通知", "676766"}));
  // Name and phone are cleared for the next recipient, while the text stays so that it can be sent
  // again.
  EXPECT_TRUE(d.find<QLineEdit>("Edit1")->text().isEmpty());
  EXPECT_TRUE(phone->text().isEmpty());
  EXPECT_EQ(mess->toPlainText(), "您好");

  // The running service sends it.
  d.click("开启服务");
  // Called directly instead of waiting for a timer. The service has to be switched on first, as
  // done by the click above.
  d.w->service().dispatchTick();
  // The signature is added on sending; the row in the table holds only the text.
  EXPECT_EQ(sim.accepted(), QStringList{"13800000001 您好【店】"});
  EXPECT_EQ(d.p.db->value("select fstate from sms_mess"), "已发送");
}

TEST(DeskMessageList, PhoneFieldTakesElevenDigitsOnly) {
  Desk d;
  ScriptedOperator& boxes = d.op;
  auto* phone = d.find<QLineEdit>("Edit2");
  phone->setFocus();
  // The letter and the dash are dropped without a box, leaving 138 + 0000 + 0000 = 11 digits.
  QTest::keyClicks(phone, "138a0000-0000");
  EXPECT_EQ(phone->text(), "13800000000");
  EXPECT_TRUE(boxes.seen.isEmpty());
  QTest::keyClicks(phone, "9");
  // Gives the box for the twelfth digit time to appear. The digit itself is not taken.
  QTest::qWait(50);
  EXPECT_EQ(phone->text(), "13800000000");
  EXPECT_EQ(boxes.seen, QStringList{"系统提示|手机号码输入错误"});
  // With one digit removed there is room again, so the 7 goes in and no second box appears.
  QTest::keyClick(phone, Qt::Key_Backspace);
  QTest::keyClicks(phone, "7");
  EXPECT_EQ(phone->text(), "13800000007");
  EXPECT_EQ(boxes.seen.size(), 1);
}

TEST(DeskMessageList, RowClickModifyAndDeleteRefuseSentRows) {
  Desk d;
  ScriptedOperator& boxes = d.op;
  const QString sent = d.add("甲", "13800000001", "已发送");
  const QString waiting = d.add("乙", "13800000002", "等待发送");
  const QString failed = d.add("丙", "13800000003", "发送失败");

  d.pick(waiting);
  // Clicks the middle of the current row's first cell. It is the click that copies the row into
  // the fields.
  QTest::mouseClick(d.w->liveList()->viewport(), Qt::LeftButton, {},
                    d.w->liveList()->visualRect(d.w->liveList()->currentIndex()).center());
  EXPECT_EQ(d.find<QLineEdit>("Edit1")->text(), "乙");
  EXPECT_EQ(d.find<QLineEdit>("Edit2")->text(), "13800000002");
  EXPECT_EQ(d.find<QPlainTextEdit>("Memo1")->toPlainText(), "原文");

  // Choosing a row through pick() does not refill the fields, so the same three values are written
  // to each row that may be changed. The empty phone passes here, although adding a message
  // refuses it.
  d.find<QLineEdit>("Edit1")->setText("乙改");
  d.find<QLineEdit>("Edit2")->clear();
  d.find<QPlainTextEdit>("Memo1")->setPlainText("新文");
  // The order gives the order of the boxes below: one refusal for the sent row, then two
  // successes.
  for (const QString& fid : {sent, failed, waiting}) {
    d.pick(fid);
    d.click("修改");
  }
  EXPECT_EQ(boxes.seen,
            (QStringList{"系统提示|此信息已发送 不能修改。", "系统提示|信息修改成功", "系统提示|信息修改成功"}));
  EXPECT_EQ(d.column(sent, "fname"), "甲");
  // Written as they are, the empty phone too; the failed row stays failed.
  EXPECT_EQ(
      d.column(failed, "fname") + d.column(failed, "fphone") + d.column(failed, "fmess") + d.column(failed, "fstate"),
      "乙改新文发送失败");

  // Delete: nothing on the query page; refused on a sent row; silent otherwise.
  boxes.seen.clear();
  d.pick(waiting);
  d.w->pages()->setCurrentIndex(2);
  d.click("删除");
  // On the query page the button does nothing, although the live list still has a current row.
  EXPECT_EQ(d.column(waiting, "fid"), waiting);
  d.w->pages()->setCurrentIndex(0);
  d.pick(sent);
  d.click("删除");
  d.pick(waiting);
  d.click("删除");
  // The deletions that went through show no box, so the refusal is the only entry.
  EXPECT_EQ(boxes.seen, QStringList{"系统提示|此信息已发送 不能删除。"});
  EXPECT_EQ(d.column(sent, "fid"), sent);
  EXPECT_EQ(d.column(waiting, "fid"), "");
}

TEST(DeskMessageList, CommandsOnAnEmptyLiveListDoNothing) {
  Desk d;
  ScriptedOperator& boxes = d.op;
  d.add("甲", "13800000001", "发送失败", 4);  // outside the live list until refreshed
  // With no row in the live list there is nothing to act on, and the commands return without a
  // box.
  for (const char* b : {"修改", "删除"}) d.click(b);
  d.w->liveMenu()->actions().value(0)->trigger();
  EXPECT_TRUE(boxes.seen.isEmpty());
  // State and count joined into one string: a resend would have given 等待发送0.
  EXPECT_EQ(d.p.db->value("select fstate || fcount from sms_mess"), "发送失败4");
}

TEST(DeskMessageList, ResendQueuesAgainAndRefreshesAtOnce) {
  Desk d;
  const QString failed = d.add("甲", "13800000001", "发送失败", 4);
  const QString sent = d.add("乙", "13800000002", "已发送", 0);
  QAction* resend = d.w->liveMenu()->findChild<QAction*>("N1");
  ASSERT_NE(resend, nullptr);
  EXPECT_EQ(resend->text(), "重发");
  // Both a failed and a sent row can be sent again; the count goes back to 0, whatever it was.
  for (const QString& fid : {failed, sent}) {
    d.pick(fid);
    resend->trigger();
    EXPECT_EQ(d.column(fid, "fstate") + d.column(fid, "fcount"), "等待发送0");
    // Looked up again, since the reload may have moved the row. Column 4 is 发送状态, and the test
    // itself does not refresh, so a new value there comes from the command.
    const int row = d.w->liveModel()->indexOfKey(fid);
    EXPECT_EQ(d.w->liveModel()->index(row, 4).data().toString(), "等待发送");
  }
  // Both rows are waiting by now, and the panel has followed without a refresh from the test.
  EXPECT_EQ(d.w->statusPanel(1)->text(), "等待发送信息为：2");
}

// Window mode with real modal boxes, as the program shows them.
TEST(DeskMessageList, DeleteAllWaitingAsksFirst) {
  Desk d(TextpostWindow::nowhere(), TextpostWindow::Boxes::Real);
  d.add("甲", "13800000001", "等待发送");
  d.add("乙", "13800000002", "已发送");
  {
    // Must exist before the click: a real modal box blocks it until something closes the box. This
    // one refuses, and the block ends its life before the next one takes over.
    BoxCloser cancel(false);
    d.click("删除等待发送");
    EXPECT_EQ(cancel.seen, QStringList{"系统提示|您确定要删除所有等待发送的短信么？"});
  }
  EXPECT_EQ(d.p.db->value("select count(*) from sms_mess"), "2");
  // Accepts the question and then closes the report that follows, so two boxes are seen.
  BoxCloser ok;
  d.click("删除等待发送");
  EXPECT_EQ(ok.seen, (QStringList{"系统提示|您确定要删除所有等待发送的短信么？", "系统提示|删除成功"}));
  EXPECT_EQ(d.p.db->value("select group_concat(fstate) from sms_mess"), "已发送");
}

TEST(DeskMessageList, SearchBindsEveryConditionOnTheQueryPageOnly) {
  Desk d;
  auto row = [&](const char* name, const char* phone, const char* adg, const char* type, const char* state,
                 const char* at) {
    d.p.db->exec(
        "insert into sms_mess (fname, fphone, fmess, fstate, fdatetime, ftype, fadg) values (?, ?, 'x', ?, ?, ?, ?)",
        {QString::fromUtf8(name), QString::fromUtf8(phone), QString::fromUtf8(state), QString::fromUtf8(at),
         QString::fromUtf8(type), QString::fromUtf8(adg)});
  };
  // The first two rows sit on the edges of the day, 00:00:00 and 23:59:59, and both belong to it;
  // the fourth is one second later and does not. The third name holds a quote and a comment mark,
  // which would break a spliced query.
  row("甲", "13800000001", "676766", "通知", "已发送", "2026-12-15 00:00:00");
  row("乙", "13800000002", "411623", "营销", "等待发送", "2026-12-15 23:59:59");
  row("丙'--", "13800000003", "411623", "", "发送失败", "2026-12-15 12:00:00");
  row("丁", "13800000004", "676766", "通知", "已发送", "2026-12-16 00:00:00");  // outside the day

  auto* query = d.w->queryList();
  d.click("查找");  // live page showing: nothing
  EXPECT_EQ(query->model()->rowCount(), 0);
  d.w->pages()->setCurrentIndex(2);

  const struct {
    const char* edit;  // object name of the field set, or nullptr
    const char* value;
    QStringList names;
  } cases[] = {
      {nullptr, "", {"甲", "乙", "丙'--"}},         {"Edit1", "丙'--", {"丙'--"}}, {"Edit2", "13800000002", {"乙"}},
      {"Edit3", "411623", {"乙", "丙'--"}},         {"ComboBox1", "通知", {"甲"}}, {"ComboBox2", "发送失败", {"丙'--"}},
      {"ComboBox2", "全部", {"甲", "乙", "丙'--"}},
  };
  for (const auto& c : cases) {
    // The conditions are combined, so everything is reset before each case sets its one field. 全部
    // as the state means no condition.
    for (const char* e : {"Edit1", "Edit2", "Edit3"}) d.find<QLineEdit>(e)->clear();
    d.find<QComboBox>("ComboBox1")->setEditText("");
    d.find<QComboBox>("ComboBox2")->setEditText("全部");
    if (c.edit) {
      // The object name tells the kind of widget, since combo boxes and line edits are set by
      // different calls.
      if (QByteArray(c.edit).startsWith("Combo"))
        d.find<QComboBox>(c.edit)->setEditText(QString::fromUtf8(c.value));
      else
        d.find<QLineEdit>(c.edit)->setText(QString::fromUtf8(c.value));
    }
    d.click("查找");
    QStringList names;
    for (int r = 0; r < query->model()->rowCount(); ++r) names << query->model()->index(r, 0).data().toString();
    // Both sides are sorted, so the test says nothing about the order of the result.
    names.sort();
    QStringList want = c.names;
    want.sort();
    EXPECT_EQ(names, want) << (c.edit ? c.edit : "all");
  }
  // The query list has the type as its third column, where the live list has the text.
  EXPECT_EQ(query->model()->headerData(2, Qt::Horizontal).toString(), "对象类型");
}

TEST(DeskMessageList, TypeItemsRefilledOnFocus) {
  Desk d;
  auto* type = d.find<QComboBox>("ComboBox1");
  d.p.db->exec("insert into sms_ptype (ftype) values ('通知'), ('营销'), ('通知')");
  type->setEditText("营销");
  // The focus has to leave the box first; setting it on a widget that already has it raises no
  // event and refills nothing.
  d.find<QLineEdit>("Edit1")->setFocus();
  type->setFocus();
  QTest::qWait(20);
  QStringList items;
  for (int i = 0; i < type->count(); ++i) items << type->itemText(i);
  EXPECT_EQ(items, (QStringList{"通知", "营销"}));
  // The refill replaces the items and keeps what the operator had typed.
  EXPECT_EQ(type->currentText(), "营销");
  d.p.db->exec("delete from sms_ptype where ftype = '营销'");
  d.find<QLineEdit>("Edit1")->setFocus();
  type->setFocus();
  QTest::qWait(20);
  // The removed type is gone, so the items are replaced on each focus and not added to.
  EXPECT_EQ(type->count(), 1);
}

TEST(DeskMessageList, PhoneFieldShortcutsWorkAndAPasteIsFiltered) {
  Desk d;
  ScriptedOperator& boxes = d.op;
  checkDigitFieldShortcutsAndPaste(d.find<QLineEdit>("Edit2"), boxes.seen, 11, "手机号码输入错误");
}

TEST(DeskMessageList, TypeChosenInTheOpenListIsKeptAndStored) {
  Desk d;
  d.p.db->exec("insert into sms_ptype (ftype) values ('会员通知'), ('活动通知')");
  auto* type = d.find<QComboBox>("ComboBox1");
  for (bool keyboard : {false, true}) {
    // Starts each pass, mouse and then keyboard, from an empty table, so that the single-value
    // query below reads this pass's row.
    d.p.db->exec("delete from sms_mess");
    type->setEditText("");
    d.find<QLineEdit>("Edit2")->setText("13800000001");
    d.find<QPlainTextEdit>("Memo1")->setPlainText("周末活动");
    chooseFromList(type, "活动通知", keyboard);
    EXPECT_EQ(type->currentText(), "活动通知") << (keyboard ? "Down+Enter" : "mouse");
    d.click("新增发送");
    EXPECT_EQ(d.p.db->value("select ftype from sms_mess"), "活动通知") << (keyboard ? "Down+Enter" : "mouse");
    // The search keeps the type as its filter.
    d.p.db->exec(
        "insert into sms_mess (fname, fphone, fmess, fstate, fdatetime, ftype) "
        "values ('乙', '13800000002', 'x', '已发送', '2026-12-15 09:00:00', '会员通知')");
    d.w->pages()->setCurrentIndex(2);
    d.click("查找");
    // The table holds one row of each type by now, so a result of 1 shows that the chosen type
    // still filters.
    EXPECT_EQ(d.w->queryList()->model()->rowCount(), 1);
    d.w->pages()->setCurrentIndex(0);
  }
}

TEST(DeskMessageList, ALockHeldByAnotherProgramIsToldInChineseAndNothingIsWritten) {
  Desk d;
  ScriptedOperator& boxes = d.op;
  // Holds a lock on the database file from outside the window's connection until release() is
  // called.
  LockHolder lock(d.p.path("parlour.db"));
  d.find<QLineEdit>("Edit2")->setText("13800000001");
  d.find<QPlainTextEdit>("Memo1")->setPlainText("您好");
  d.click("新增发送");
  EXPECT_EQ(boxes.seen, QStringList{"系统提示|" + common::kDatabaseBusy});
  // Released before counting, so the count cannot itself run into the lock.
  lock.release();
  EXPECT_EQ(d.p.db->value("select count(*) from sms_mess"), "0");
  EXPECT_EQ(d.find<QLineEdit>("Edit2")->text(), "13800000001") << "the fields stay for another try";
}

TEST(DeskMessageList, TestButtonShowsTheRawReplyOrTheFailure) {
  SimProcess sim;
  Desk d(sim.address());
  QTest::mouseDClick(d.w->findChild<QWidget*>("Panel1"), Qt::LeftButton);
  d.find<QLineEdit>("Edit2")->setText("13800000005");
  d.find<QPlainTextEdit>("Memo1")->setPlainText("测试");
  {
    ScriptedOperator& boxes = d.op;
    d.testSend();
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_TRUE(boxes.seen[0].startsWith("信息发送平台|1,")) << boxes.seen[0].toStdString();
  }
  // The text alone goes out, no signature; nothing is written.
  EXPECT_EQ(sim.accepted(), QStringList{"13800000005 测试"});
  EXPECT_EQ(d.p.db->value("select count(*) from sms_mess"), "0");

  Desk down;
  QTest::mouseDClick(down.w->findChild<QWidget*>("Panel1"), Qt::LeftButton);
  ScriptedOperator& boxes = down.op;
  down.testSend();
  EXPECT_EQ(boxes.seen, QStringList{"系统提示|信息发送失败"});
}

// A slow gateway (up to the reply time-out) must not hold the window: the call runs on a thread
// of its own, like the send and the balance query, and the button waits for its answer.
TEST(DeskMessageList, TestButtonWaitsForTheGatewayOffTheWindowThread) {
  RawListener silent("", true);  // takes the request and never answers
  Desk d({QStringLiteral("127.0.0.1"), silent.port()}, Desk::Boxes::Scripted, {1000, 1500});
  QTest::mouseDClick(d.w->findChild<QWidget*>("Panel1"), Qt::LeftButton);
  d.find<QLineEdit>("Edit2")->setText("13800000005");
  d.find<QPlainTextEdit>("Memo1")->setPlainText("测试");
  int beatsInFlight = 0;
  bool buttonOffInFlight = true;
  ThreadBeat beat([&] {
    if (!d.w->testSendInFlight()) return;
    ++beatsInFlight;
    buttonOffInFlight &= !d.w->button("测试信息")->isEnabled();
  });
  beat.start();
  d.click("测试信息");
  EXPECT_TRUE(d.w->testSendInFlight());
  EXPECT_TRUE(d.op.seen.isEmpty());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !d.w->testSendInFlight(); }, 15000));
  beat.stop();
  EXPECT_LE(beat.worstGapMs(), 200);
  EXPECT_GT(beatsInFlight, 50);
  EXPECT_TRUE(buttonOffInFlight);
  EXPECT_TRUE(d.w->button("测试信息")->isEnabled());
  EXPECT_EQ(d.op.seen, QStringList{"系统提示|信息发送失败"});
}

// A message at the gateway right now (the send waits on a slow gateway) can be neither changed,
// deleted nor queued again: the gateway gets the text the row keeps, and the row says it was sent.
TEST(DeskMessageList, ARowBeingSentIsNeitherChangedDeletedNorResent) {
  SimProcess sim({"--mode", "slow", "--delay-ms", "1500"});
  Desk d(sim.address());
  ScriptedOperator& boxes = d.op;
  const QString fid = d.add("乙", "13800000002", "等待发送");
  d.w->service().startDispatch();
  ASSERT_TRUE(d.w->service().sendInFlight());
  d.pick(fid);
  d.find<QLineEdit>("Edit1")->setText("乙改");
  d.find<QPlainTextEdit>("Memo1")->setPlainText("新文");
  d.click("修改");
  d.click("删除");
  d.w->liveMenu()->findChild<QAction*>("N1")->trigger();
  EXPECT_EQ(boxes.seen, (QStringList{"系统提示|此信息正在发送 不能修改。", "系统提示|此信息正在发送 不能删除。",
                                     "系统提示|此信息正在发送 不能重发。"}));
  EXPECT_TRUE(d.w->service().sendInFlight()) << "the refusals came while the gateway had the message";

  ASSERT_TRUE(QTest::qWaitFor([&] { return !d.w->service().sendInFlight(); }, 10000));
  EXPECT_EQ(d.column(fid, "fname") + d.column(fid, "fmess") + d.column(fid, "fstate"), "乙原文已发送");
  EXPECT_EQ(d.column(fid, "flease_owner"), "");
  EXPECT_EQ(sim.accepted(), QStringList{"13800000002 原文【店】"});
}

// A row held by a sender whose lease still runs is refused by every command; once the lease has
// run out (its sender gone), the command settles it as a send with an unknown outcome (failed, one
// attempt counted) and then does what it does to any failed row. "删除等待发送" keeps a held row.
TEST(DeskMessageList, ALeaseRefusesTheRowUntilItRunsOut) {
  const struct {
    const char* name;
    const char* until;  // the window's clock says 2026-12-15 14:00:00
    const char* command;
    QStringList boxes;
    const char* row;  // fname fmess fstate fcount, flease_owner; empty: deleted
  } cases[] = {
      {"held, modify", "14:01:00", "修改", {"系统提示|此信息正在发送 不能修改。"}, "乙 原文 等待发送 0 desk2"},
      {"held, delete", "14:01:00", "删除", {"系统提示|此信息正在发送 不能删除。"}, "乙 原文 等待发送 0 desk2"},
      {"held, resend", "14:01:00", "重发", {"系统提示|此信息正在发送 不能重发。"}, "乙 原文 等待发送 0 desk2"},
      {"held, delete all waiting",
       "14:01:00",
       "删除等待发送",
       {"系统提示|您确定要删除所有等待发送的短信么？", "系统提示|删除成功"},
       "乙 原文 等待发送 0 desk2"},
      {"ran out, modify", "13:59:59", "修改", {"系统提示|信息修改成功"}, "乙改 新文 发送失败 1 "},
      {"ran out, delete", "13:59:59", "删除", {}, ""},
      {"ran out, resend", "13:59:59", "重发", {}, "乙 原文 等待发送 0 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Desk d;
    d.op.defaultAnswer = true;
    const QString fid = d.add("乙", "13800000002", "等待发送");
    d.p.db->exec("update sms_mess set flease_owner = 'desk2', flease_until = ? where fid = ?",
                 {QStringLiteral("2026-12-15 ") + QString::fromUtf8(c.until), fid});
    d.pick(fid);
    d.find<QLineEdit>("Edit1")->setText("乙改");
    d.find<QPlainTextEdit>("Memo1")->setPlainText("新文");
    if (QString::fromUtf8(c.command) == "重发")
      d.w->liveMenu()->findChild<QAction*>("N1")->trigger();
    else
      d.click(c.command);
    EXPECT_EQ(d.op.seen, c.boxes);
    EXPECT_EQ(d.p.db->value("select fname || ' ' || fmess || ' ' || fstate || ' ' || fcount || ' ' || "
                            "coalesce(flease_owner, '') from sms_mess where fid = ?",
                            {fid}),
              QString::fromUtf8(c.row));
  }
}
