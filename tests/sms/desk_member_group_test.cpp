/*
 * Checks the send to a group of members, from choosing a type or part of a name to the rows queued
 * in sms_mess. The Group fixture fills zy_hyxx and shows the dialog; a change of type or name
 * reloads its list, each entry reading "name:phone". Saving takes only the ticked entries and
 * splits that text again, so the form of an entry decides what is stored. The last test also calls
 * queueGroup() directly to see how a large group is divided.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "sms/desk/member_group.h"
#include "sms/desk/member_send_dialog.h"
#include "tests/sms/desk_support.h"
#include "tests/support/temp_parlour.h"

namespace {

// Members are destroyed in reverse order, so the dialog goes before the database and the operator
// it was given. The widget pointers belong to the dialog and are valid only while it exists.
struct Group {
  Group() {
    // Chosen for the edges: a name with a colon in it and an empty phone among ordinary members of
    // both types. The null phone is inserted separately below.
    const char* members[][3] = {{"张三", "金卡", "13800000001"},
                                {"李四", "银卡", "13800000002"},
                                {"张:五", "金卡", "13800000003"},
                                {"张六", "金卡", ""},
                                {"王七", "银卡", "13800000004"}};
    for (const auto& m : members)
      p.db->exec("insert into zy_hyxx (fhyname, fhytype, fphone) values (?, ?, ?)",
                 {QString::fromUtf8(m[0]), QString::fromUtf8(m[1]), QString::fromUtf8(m[2])});
    p.db->exec("insert into zy_hyxx (fhyname, fhytype, fphone) values ('赵八', '金卡', null)");
    dialog = std::make_unique<sms::Tfmhysend>(*p.db, op);
    dialog->show();
    type = dialog->findChild<QComboBox*>("ComboBox1");
    name = dialog->findChild<QLineEdit*>("Edit1");
    list = dialog->findChild<QListWidget*>("CheckListBox1");
    text = dialog->findChild<QPlainTextEdit*>("Memo1");
  }
  // Returns the list as the operator reads it, in the order shown.
  QStringList entries() const {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }
  QPushButton* button(const char* n) { return dialog->findChild<QPushButton*>(n); }
  TempParlour p;
  ScriptedOperator op{true};
  std::unique_ptr<sms::Tfmhysend> dialog;
  QComboBox* type;
  QLineEdit* name;
  QListWidget* list;
  QPlainTextEdit* text;
};

}  // namespace

TEST(DeskMemberGroup, TypesAndReloadsByTypeAndName) {
  Group g;
  EXPECT_EQ(g.dialog->windowTitle(), "会员发送");
  EXPECT_EQ(g.text->toPlainText(), "短信内容");
  EXPECT_EQ(g.list->count(), 0);
  g.type->setFocus();
  // Lets the focus event be delivered; it is what fills the type box.
  QTest::qWait(20);
  QStringList items;
  for (int i = 0; i < g.type->count(); ++i) items << g.type->itemText(i);
  // Each type in use appears once, and 全部对象 is added after them.
  EXPECT_EQ(items, (QStringList{"金卡", "银卡", "全部对象"}));
  EXPECT_EQ(g.list->count(), 0);  // refilling the items chooses nothing

  const struct {
    const char* type;
    QStringList entries;
  } byType[] = {
      {"金卡", {"张三:13800000001", "张:五:13800000003"}},
      {"全部对象", {"张三:13800000001", "李四:13800000002", "张:五:13800000003", "王七:13800000004"}},
      {"无此类", {}},
  };
  for (const auto& c : byType) {
    // Setting the text is enough to reload the list, so a type that no member has simply empties
    // it.
    g.type->setEditText(QString::fromUtf8(c.type));
    EXPECT_EQ(g.entries(), c.entries) << c.type;
  }
  // By name: a part anywhere, members without a phone too; the text is bound, not spliced.
  g.name->setText("张");
  EXPECT_EQ(g.entries(), (QStringList{"张三:13800000001", "张:五:13800000003", "张六:"}));
  // Bound as a value, this is only an odd piece of a name that no member has. Spliced into the SQL
  // it would list everyone.
  g.name->setText("' or '1'='1");
  EXPECT_TRUE(g.entries().isEmpty());
  g.name->setText("赵");
  // A null phone is shown like an empty one: the name and the colon with nothing after it.
  EXPECT_EQ(g.entries(), QStringList{"赵八:"});
  g.name->clear();  // empty: the list stays
  EXPECT_EQ(g.entries(), QStringList{"赵八:"});
}

TEST(DeskMemberGroup, TypeChosenInTheOpenListListsItsMembers) {
  // Mouse and keyboard each get a new Group, so the count of 2 at the end belongs to that pass
  // alone.
  for (bool keyboard : {false, true}) {
    Group g;
    chooseFromList(g.type, "金卡", keyboard);
    EXPECT_EQ(g.type->currentText(), "金卡") << (keyboard ? "Down+Enter" : "mouse");
    EXPECT_EQ(g.entries(), (QStringList{"张三:13800000001", "张:五:13800000003"}));
    QTest::mouseClick(g.button("Button1"), Qt::LeftButton);  // 全选
    g.text->setPlainText("金卡日");
    QTest::mouseClick(g.button("Button3"), Qt::LeftButton);
    // The gold members with a phone; the two without one were never listed by type and so could
    // not be ticked.
    EXPECT_EQ(g.p.db->value("select count(*) from sms_mess"), "2");
  }
}

TEST(DeskMemberGroup, SaveAndSendQueuesTickedMembersSplitAtTheFirstColon) {
  Group g;
  g.type->setEditText("全部对象");
  QTest::mouseClick(g.button("Button1"), Qt::LeftButton);  // 全选
  for (int i = 0; i < g.list->count(); ++i) EXPECT_EQ(g.list->item(i)->checkState(), Qt::Checked);
  QTest::mouseClick(g.button("Button2"), Qt::LeftButton);  // 全不选
  for (int i = 0; i < g.list->count(); ++i) EXPECT_EQ(g.list->item(i)->checkState(), Qt::Unchecked);

  // The hint text and an empty text are refused; the dialog stays.
  for (const char* t : {"短信内容", ""}) {
    // 短信内容 is the text the dialog opens with, so leaving it unchanged counts as having written
    // nothing.
    g.text->setPlainText(QString::fromUtf8(t));
    QTest::mouseClick(g.button("Button3"), Qt::LeftButton);
  }
  EXPECT_EQ(g.op.seen, (QStringList{"系统提示|请输入短信内容", "系统提示|请输入短信内容"}));
  EXPECT_TRUE(g.dialog->isVisible());

  // Entries 0 and 2 of the full list, the second being the one with a colon in its name.
  g.list->item(0)->setCheckState(Qt::Checked);
  g.list->item(2)->setCheckState(Qt::Checked);
  g.text->setPlainText("周末八折");
  // Drops the two refusals, so the next check sees only what the save reports.
  g.op.seen.clear();
  QTest::mouseClick(g.button("Button3"), Qt::LeftButton);
  EXPECT_EQ(g.op.seen, QStringList{"系统提示|会员群发成功"});
  EXPECT_EQ(g.dialog->result(), QDialog::Accepted);
  // The split is at the first colon: "张:五:13800000003" becomes the name "张" and the phone
  // "五:13800000003", and is queued that way.
  EXPECT_EQ(g.p.db->rows("select fname, fphone, fstate, fmess, fadg, ftype from sms_mess order by fid"),
            (QList<store::Row>{{"张三", "13800000001", "等待发送", "周末八折", "411623", ""},
                               {"张", "五:13800000003", "等待发送", "周末八折", "411623", ""}}));
}

TEST(DeskMemberGroup, NothingTickedStillSucceedsAndABigGroupGoesInBatches) {
  TempParlour p;
  ScriptedOperator op{true};
  {
    sms::Tfmhysend dialog(*p.db, op);
    dialog.findChild<QPlainTextEdit*>("Memo1")->setPlainText("x");
    // With nothing ticked the save reports success and closes as usual, and the count below shows
    // that it wrote no row.
    QTest::mouseClick(dialog.findChild<QPushButton*>("Button3"), Qt::LeftButton);
    EXPECT_EQ(op.seen, QStringList{"系统提示|会员群发成功"});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  EXPECT_EQ(p.db->value("select count(*) from sms_mess"), "0");

  QStringList entries;
  // Entries have the same "name:phone" form as the dialog's list; the phone is 139 and the counter
  // padded to eight places.
  for (int i = 0; i < 1000; ++i) entries << QStringLiteral("会员%1:139%2").arg(i).arg(i, 8, 10, QLatin1Char('0'));
  QList<int> steps;
  EXPECT_EQ(sms::queueGroup(
                *p.db, entries, "x", [&](int done, int) { steps << done; }, 300),
            1000);
  // Batches of 300 out of 1000: three full ones and a last one of 100. Progress is reported once
  // for each batch, with no extra call at the end.
  EXPECT_EQ(steps, (QList<int>{300, 600, 900, 1000}));
  EXPECT_EQ(p.db->value("select count(*) from sms_mess"), "1000");
}
