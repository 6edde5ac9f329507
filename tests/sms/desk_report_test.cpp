/*
 * Checks the business report from template to queued message: the text generated from the database
 * figures, the time window and date behind it, the recipients setting, and the dialog that edits,
 * saves and sends. ReportParlour seeds the tables, message.txt and connect.ini; two dialog tests
 * build a barer setup themselves. Settings and template have to be in place before the dialog is
 * constructed, because it loads them then. Dialog tests click buttons by object name and
 * afterwards compare the boxes in op.seen with the settings file, message.txt or the rows of
 * sms_mess.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "common/gbk_fields.h"
#include "sms/desk/business_report.h"
#include "sms/desk/report_dialog.h"
#include "store/config.h"
#include "store/gbk.h"
#include "tests/sms/desk_support.h"
#include "tests/support/temp_parlour.h"

namespace {

// One entry per line of message.txt. A comma line comes out as it stands, 其中 gains a colon, and a
// name with figures is expanded: 现金 becomes 现金:金额(300).
const QStringList kTemplate{"营业日期", ",", "总客数", ",", "其中", "现金", ",", "足疗"};

// The figures of the worked example: cash 300, foot treatment 5 for 90, twelve customers.
struct ReportParlour {
  // 刷卡 and 泰式 have figures but no template line, so the expected text also proves that the
  // template alone picks what is printed.
  ReportParlour() {
    store::Db& db = *p.db;
    db.exec("insert into zy_yehz (ftype, fje) values ('现金', '300'), ('刷卡', '50')");
    db.exec("insert into zy_yehzfwhz (fspname, fcount, fssje) values ('足疗', '5', '90'), ('泰式', '1', '120')");
    // 泰式 is of category 按摩 (zy_sp); 足疗's category 足道 is not in the template.
    db.exec(
        "insert into zy_sp (fspid, fspname, fsptype, ffjfw, fzsdw) values "
        "('001', '足疗', '足道', '否', '2'), ('002', '泰式', '按摩', '否', '1'), ('003', '果盘', '小吃', '是', '1')");
    // Inside the window: 5 x 2 + 2 x 1 = 12; outside it and an add-on item do not count.
    const char* lines[][3] = {{"001", "5", "2026-12-15 15:00:00"},
                              {"002", "2", "2026-12-16 07:59:00"},
                              {"002", "9", "2026-12-15 07:59:59"},
                              {"003", "4", "2026-12-15 16:00:00"}};
    // The third row lies one second before 08:00:00 and would add 9 x 1 if the lower bound
    // slipped; the fourth would add 4 x 1 if add-on items counted.
    for (const auto& l : lines)
      db.exec("insert into zy_xfclienthis (fspid, fcount, fddtime) values (?, ?, ?)",
              {QString::fromUtf8(l[0]), QString::fromUtf8(l[1]), QString::fromUtf8(l[2])});
    // templatePath(ini) has to arrive at this same file, which ties the name and folder to
    // connect.ini.
    writeGbkLines(p.path("message.txt"), kTemplate);
    ini.write("connectstring", p.connectString());
  }
  // Must stay above ini, whose initialiser calls p.path.
  TempParlour p;
  store::IniFile ini{p.path("connect.ini")};
};

}  // namespace

TEST(DeskBusinessReport, WorkedExampleGivesItsExactText) {
  ReportParlour r;
  // Also fills zy_yymessage, so it has to run before the rows below are read. 小吃 gets no row
  // there, since 果盘 has no sale in zy_yehzfwhz. The later call on the same database still gives 按摩
  // 1 and 120, so figures do not pile up between calls.
  EXPECT_EQ(sms::report::generate(*r.p.db, r.p.clock, sms::report::readTemplate(sms::report::templatePath(r.ini))),
            "营业日期:2026-12-15,总客数:12,其中：现金:金额(300),足疗:数量(5)金额(90)");
  // The summary holds every sold item and one row per category of zy_sp.
  EXPECT_EQ(r.p.db->rows("select fspname, fcount, fssje from zy_yymessage order by fspname"),
            (QList<store::Row>{{"按摩", "1", "120"}, {"泰式", "1", "120"}, {"足疗", "5", "90"}, {"足道", "5", "90"}}));
  // A line that matches nothing adds nothing; a category line gives its sums.
  EXPECT_EQ(sms::report::generate(*r.p.db, r.p.clock, {"  ", "无此项", "按摩", "刷卡"}),
            "按摩:数量(1)金额(120)刷卡:金额(50)");
}

// The date moves on at 07:00 and the window at 08:00. At 07:30 they differ: the report is dated
// the 15th while its window still starts on the 14th.
TEST(DeskBusinessReport, WindowFromTheServerHourDateFromTheLocalHour) {
  ReportParlour r;
  // Only the time of day is used from these values; the 2000-01-01 part is dropped. The end falls
  // on the day after the start, even though 09:30 is earlier than 10:00.
  r.p.db->exec("insert into zy_dm (fbtime, fetime) values ('2000-01-01 10:00:00', '2000-01-01 09:30:00')");
  const struct {
    int h, m;
    const char* date;
    const char* start;
    const char* end;
  } cases[] = {
      {2, 30, "2026-12-14", "2026-12-14 10:00:00", "2026-12-15 09:30:00"},
      {6, 59, "2026-12-14", "2026-12-14 10:00:00", "2026-12-15 09:30:00"},
      {7, 30, "2026-12-15", "2026-12-14 10:00:00", "2026-12-15 09:30:00"},
      {8, 0, "2026-12-15", "2026-12-15 10:00:00", "2026-12-16 09:30:00"},
      {23, 59, "2026-12-15", "2026-12-15 10:00:00", "2026-12-16 09:30:00"},
  };
  for (const auto& c : cases) {
    r.p.clock.set(QDateTime(QDate(2026, 12, 15), QTime(c.h, c.m)));
    const sms::report::Window w = sms::report::businessWindow(*r.p.db, r.p.clock);
    EXPECT_EQ(sms::report::reportDate(r.p.clock), c.date) << c.h;
    EXPECT_EQ(w.start, c.start) << c.h;
    EXPECT_EQ(w.end, c.end) << c.h;
  }
  // Empty times fall back to 08:00:00; the window bounds are inclusive.
  r.p.db->exec("update zy_dm set fbtime = null, fetime = ''");
  // 14:00 is past the morning switch, so the window starts on the same day. One time is null and
  // the other an empty string, which covers both kinds of empty.
  r.p.clock.set(QDateTime(QDate(2026, 12, 15), QTime(14, 0)));
  const sms::report::Window w = sms::report::businessWindow(*r.p.db, r.p.clock);
  EXPECT_EQ(w.start + "|" + w.end, "2026-12-15 08:00:00|2026-12-16 08:00:00");
  // Both bounds equal the times of counted rows, so an exclusive comparison would lose 10 at the
  // start or 2 at the end.
  EXPECT_EQ(sms::report::customerCount(*r.p.db, {"2026-12-15 15:00:00", "2026-12-16 07:59:00"}), "12");
  // With no matching rows the sum must still come back as "0", since it is printed in the text.
  EXPECT_EQ(sms::report::customerCount(*r.p.db, {"2030-01-01 00:00:00", "2030-01-02 00:00:00"}), "0");
}

// A comma at the very end closes the last number and adds no recipient, while an empty entry
// between two commas is kept.
TEST(DeskBusinessReport, RecipientsSettingBothWays) {
  const struct {
    const char* setting;
    QStringList lines;
  } cases[] = {{"", {}},
               {"13800000001,13800000002,", {"13800000001", "13800000002"}},
               {"13800000001,13800000002", {"13800000001", "13800000002"}},
               {"13800000001,,13800000002,", {"13800000001", "", "13800000002"}}};
  for (const auto& c : cases)
    EXPECT_EQ(sms::report::recipientsFromSetting(QString::fromUtf8(c.setting)), c.lines) << c.setting;
  // Each entry is written with its own closing comma, so reading this value back gives the same
  // three entries, as in the last case above.
  EXPECT_EQ(sms::report::recipientsSetting({"13800000001", "", "13800000002"}), "13800000001,,13800000002,");
}

TEST(DeskBusinessReport, DialogOpensGeneratesSavesAndSends) {
  ReportParlour r;
  // No closing comma here, so the dialog has to show the last number without one.
  r.ini.write("smsphone", "13800000001,13800000002");
  ScriptedOperator op{true};
  sms::Tfmyymessage dialog(*r.p.db, r.p.clock, r.ini, op);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "营业短信发送");
  auto* phones = dialog.findChild<QPlainTextEdit*>("Memo1");
  auto* content = dialog.findChild<QPlainTextEdit*>("Memo2");
  auto click = [&](const char* name) { QTest::mouseClick(dialog.findChild<QPushButton*>(name), Qt::LeftButton); };
  EXPECT_EQ(phones->toPlainText(), "13800000001\n13800000002");
  EXPECT_EQ(content->toPlainText(), kTemplate.join("\n"));

  click("Button1");  // 自动生成
  const QString text = "营业日期:2026-12-15,总客数:12,其中：现金:金额(300),足疗:数量(5)金额(90)";
  EXPECT_EQ(content->toPlainText(), text);

  // Refusals of save and send.
  phones->clear();
  // Recipients are empty while the content is filled; the second pair of clicks reverses that.
  // Each click must give one box naming the field that is missing.
  click("Button2");
  click("Button3");
  phones->setPlainText("13800000003");
  content->clear();
  click("Button2");
  click("Button3");
  EXPECT_EQ(op.seen, (QStringList{"信息|请先录入发送对象", "信息|请先录入发送对象", "信息|请先录入发送内容模板",
                                  "信息|请先录入发送内容模板"}));
  EXPECT_EQ(r.p.db->value("select count(*) from sms_mess"), "0");

  op.seen.clear();
  // The blank line is kept as an empty recipient: it shows up as ",," in smsphone and as a row
  // with empty fname and fphone after sending.
  phones->setPlainText("13800000003\n\n13800000004");
  content->setPlainText("模板一\n模板二");
  click("Button2");
  EXPECT_EQ(r.ini.read("smsphone"), "13800000003,,13800000004,");
  QFile f(r.p.path("message.txt"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The last line is closed with CR LF too, although the edit field has no line break after it.
  EXPECT_EQ(f.readAll(), store::gbk::encode(QStringLiteral("模板一\r\n模板二\r\n")));

  // Sending takes what the field holds at that moment, so the report text is put back over the
  // template just saved.
  content->setPlainText(text);
  click("Button3");
  EXPECT_EQ(op.seen, (QStringList{"信息|保存成功！", "信息|短信保存成功，正在发送"}));
  EXPECT_TRUE(dialog.isVisible());
  // Sorting by fid gives the rows in the order of the recipient lines, one row for each with the
  // same text.
  EXPECT_EQ(r.p.db->rows("select fname, fphone, fstate, fmess, ftype, fadg from sms_mess order by fid"),
            (QList<store::Row>{{"13800000003", "13800000003", "等待发送", text, "营业短信", "676766"},
                               {"", "", "等待发送", text, "营业短信", "676766"},
                               {"13800000004", "13800000004", "等待发送", text, "营业短信", "676766"}}));
}

TEST(DeskBusinessReport, MissingTemplateIsReportedAndLeavesBothFieldsEmpty) {
  TempParlour p;
  store::IniFile ini(p.path("connect.ini"));
  // A valid number is stored, so an empty Memo1 shows that the failed template load also keeps the
  // recipients from appearing.
  ini.write("smsphone", "13800000001,");
  ScriptedOperator op{true};
  sms::Tfmyymessage dialog(*p.db, p.clock, ini, op);
  // The box comes from the constructor, as show() is not called. ASSERT stops the test before
  // op.seen[0] is read from an empty list.
  ASSERT_EQ(op.seen.size(), 1);
  EXPECT_TRUE(op.seen[0].startsWith("系统提示|") && op.seen[0].contains("message.txt")) << op.seen[0].toStdString();
  EXPECT_TRUE(dialog.findChild<QPlainTextEdit*>("Memo1")->toPlainText().isEmpty());
  EXPECT_TRUE(dialog.findChild<QPlainTextEdit*>("Memo2")->toPlainText().isEmpty());
  // Old text makes the clearing visible: Button1 reads the template again, fails, reports a second
  // time and empties the field.
  dialog.findChild<QPlainTextEdit*>("Memo2")->setPlainText("旧内容");
  QTest::mouseClick(dialog.findChild<QPushButton*>("Button1"), Qt::LeftButton);
  EXPECT_TRUE(dialog.findChild<QPlainTextEdit*>("Memo2")->toPlainText().isEmpty());
  EXPECT_EQ(op.seen.size(), 2);
}

TEST(DeskBusinessReport, CharactersGbkCannotHoldAreNamedAndNothingIsSaved) {
  TempParlour p;
  store::IniFile ini(p.path("connect.ini"));
  ini.write("smsphone", "13800000001,");
  writeGbkLines(p.path("message.txt"), {"营业日期"});
  ScriptedOperator op{true};
  sms::Tfmyymessage dialog(*p.db, p.clock, ini, op);
  auto* content = dialog.findChild<QPlainTextEdit*>("Memo2");
  content->setPlainText(QString::fromUtf8("营业日期\n现金€\n足疗😀€"));
  QTest::mouseClick(dialog.findChild<QPushButton*>("Button2"), Qt::LeftButton);
  ASSERT_EQ(op.seen.size(), 1);
  // Only the two lines with unsupported characters go into the expected refusal; 营业日期 is left out.
  EXPECT_EQ(op.seen[0], "信息|" + common::gbkRefusal({{"发送内容：", "现金€足疗😀€"}}));
  // € occurs twice in the content but is named once, in order of first appearance.
  EXPECT_TRUE(op.seen[0].contains("发送内容：€ 😀")) << op.seen[0].toStdString();
  QFile f(p.path("message.txt"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(store::gbk::decode(f.readAll()), "营业日期\r\n");
  EXPECT_EQ(ini.read("smsphone"), "13800000001,");

  // The same dialog must save once the characters are gone, so a refusal leaves nothing blocked.
  content->setPlainText("营业日期\n现金");
  op.seen.clear();
  QTest::mouseClick(dialog.findChild<QPushButton*>("Button2"), Qt::LeftButton);
  EXPECT_EQ(op.seen, QStringList{"信息|保存成功！"});
}
