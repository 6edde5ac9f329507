/*
 * Runs the built textpost program through its command-line options and checks the exit code, the
 * printed text and the rows left in sms_mess. Each case builds a Cli, which holds a temporary
 * database and a connect.ini pointing at it. Its run() starts a separate process and keeps that
 * process's output in out and err, while the test reads the same database directly through p.db.
 * The file import cases also feed the same file to the import dialog, so that both ways in are
 * held to one result.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <QPlainTextEdit>

#include "sms/desk/import_dialog.h"
#include "sms/desk/message_import.h"
#include "sms/service/instance_guard.h"
#include "store/config.h"
#include "store/gbk.h"
#include "tests/sms/desk_support.h"
#include "tests/support/temp_parlour.h"

namespace {

// Members are initialised in declaration order, so p must stay above ini, whose path comes from p.
struct Cli {
  Cli() {
    ini.write("connectstring", p.connectString());
    env.insert("PARLOUR_LOCK_DIR", p.dir.path());
  }
  // Runs textpost with --config and the arguments; returns the exit code.
  int run(const QStringList& args) {
    // A timeout, a failed start or a crash gives -1, which no test expects as an exit code. On a
    // timeout or failed start, out and err still hold the previous run's text.
    QProcess t;
    t.setProcessEnvironment(env);
    t.start(TEXTPOST, QStringList{"--config", ini.path()} + args);
    if (!t.waitForFinished(30000)) return -1;
    out = QString::fromUtf8(t.readAllStandardOutput());
    err = QString::fromUtf8(t.readAllStandardError());
    return t.exitStatus() == QProcess::NormalExit ? t.exitCode() : -1;
  }
  TempParlour p;
  store::IniFile ini{p.path("connect.ini")};
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  QString out, err;
};

}  // namespace

TEST(DeskCommandLine, ImportAndGroupSendQueueWhileTheServiceHoldsItsLock) {
  Cli c;
  // The guard lives in the test process, which c.env does not reach, so the variable is set here
  // while the guard is built. That puts its lock in the directory the child programs are given.
  qputenv("PARLOUR_LOCK_DIR", c.p.dir.path().toUtf8());
  sms::InstanceGuard running;  // the running Textpost
  ASSERT_TRUE(running.acquired());
  qunsetenv("PARLOUR_LOCK_DIR");

  QFile numbers(c.p.path("numbers.txt"));
  ASSERT_TRUE(numbers.open(QIODevice::WriteOnly));
  // Four lines, two rows: the third repeats the first, and the fourth has only 10 digits.
  numbers.write("13800000001\r\n13800000002\r\n13800000001\r\n1380000000\r\n");
  numbers.close();
  ASSERT_EQ(c.run({"--import", numbers.fileName(), "--text", "开业酬宾"}), 0) << c.err.toStdString();
  EXPECT_EQ(c.out.trimmed(), "imported " + numbers.fileName() +
                                 ": 2 queued, 1 skipped (not 11 bytes), 1 skipped (already queued with this text)");
  // The same file and text again queue nothing, so the count below stays at 2.
  ASSERT_EQ(c.run({"--import", numbers.fileName(), "--text", "开业酬宾"}), 0);
  EXPECT_TRUE(c.out.contains(": 0 queued")) << c.out.toStdString();
  EXPECT_EQ(
      c.p.db->value("select count(*) from sms_mess where fname = '导入' and fadg = '411623' and fstate = '等待发送'"),
      "2");

  // The third member has the wanted type but an empty phone, so the group send by type reaches one
  // member and the one to everybody reaches two.
  c.p.db->exec(
      "insert into zy_hyxx (fhyname, fhytype, fphone) values ('张三', '金卡', '13900000001'), "
      "('李四', '银卡', '13900000002'), ('王五', '金卡', '')");
  ASSERT_EQ(c.run({"--group-send", "--member-type", "金卡", "--text", "周末八折"}), 0) << c.err.toStdString();
  EXPECT_EQ(c.out.trimmed(), "group send to 金卡: 1 queued");
  ASSERT_EQ(c.run({"--group-send", "--member-type", "全部对象", "--text", "周末八折"}), 0);
  EXPECT_EQ(c.out.trimmed(), "group send to 全部对象: 2 queued");
  // 1 + 2 = 3: the first member gets the same text twice, because a group send, unlike an import,
  // does not skip a number already queued with it.
  EXPECT_EQ(c.p.db->value("select count(*) from sms_mess where fmess = '周末八折' and fadg = '411623'"), "3");

  // Refusals: exit code and a clear line, nothing queued.
  EXPECT_EQ(c.run({"--import", c.p.path("missing.txt"), "--text", "x"}), 1);
  EXPECT_TRUE(c.err.contains("missing.txt")) << c.err.toStdString();
  // A missing option exits with 2, while a file that cannot be read exits with 1.
  EXPECT_EQ(c.run({"--group-send", "--member-type", "金卡"}), 2);
  EXPECT_TRUE(c.err.contains("--text")) << c.err.toStdString();
  // Still the 2 imported rows plus the 3 from the group sends.
  EXPECT_EQ(c.p.db->value("select count(*) from sms_mess"), "5");
}

TEST(DeskCommandLine, BusinessReportPrintsAndQueuesForSmsphone) {
  Cli c;
  writeGbkLines(c.p.path("message.txt"), {"营业日期", ",", "总客数", ",", "其中", "现金"});
  c.p.db->exec("insert into zy_yehz (ftype, fje) values ('现金', '300')");
  // The trailing comma must not count as a third, empty recipient.
  c.ini.write("smsphone", "13800000001,13800000002,");
  ASSERT_EQ(c.run({"--business-report"}), 0) << c.err.toStdString();
  const QString today = QDate::currentDate().toString("yyyy-MM-dd");
  const QString yesterday = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd");
  const QString line = c.out.trimmed();
  // The report's date may be today or yesterday, so both are accepted.
  EXPECT_TRUE(line == "营业日期:" + today + ",总客数:0,其中：现金:金额(300)" ||
              line == "营业日期:" + yesterday + ",总客数:0,其中：现金:金额(300)")
      << line.toStdString();
  // Without --send the report is only printed.
  EXPECT_EQ(c.p.db->value("select count(*) from sms_mess"), "0");

  ASSERT_EQ(c.run({"--business-report", "--send"}), 0) << c.err.toStdString();
  EXPECT_TRUE(c.out.contains("business report queued for 2 recipient(s): 13800000001, 13800000002"))
      << c.out.toStdString();
  EXPECT_EQ(c.p.db->rows("select fphone, ftype, fadg, fstate from sms_mess order by fid"),
            (QList<store::Row>{{"13800000001", "营业短信", "676766", "等待发送"},
                               {"13800000002", "营业短信", "676766", "等待发送"}}));

  // A template that yields nothing is refused as the dialog refuses it; nothing is queued.
  writeGbkLines(c.p.path("message.txt"), {"no such entry"});
  EXPECT_EQ(c.run({"--business-report", "--send"}), 1);
  EXPECT_TRUE(c.err.contains("请先录入发送内容模板")) << c.err.toStdString();
  EXPECT_EQ(c.p.db->value("select count(*) from sms_mess"), "2");

  QFile::remove(c.p.path("message.txt"));
  EXPECT_EQ(c.run({"--business-report"}), 1);
  EXPECT_TRUE(c.err.contains("message.txt")) << c.err.toStdString();
}

TEST(DeskCommandLine, ExportWritesTheListAsASpreadsheet) {
  Cli c;
  const QString today = QDate::currentDate().toString("yyyy-MM-dd");
  c.p.db->exec(
      "insert into sms_mess (fname, fphone, fmess, fstate, fdatetime, ftype) values "
      "('王', '13800000001', '您好', '已发送', ?, '通知'), ('李', '13800000002', '旧', '已发送', '2001-01-01 "
      "10:00:00', '')",
      {today + " 09:00:00"});
  // Without --from only today's row is exported; the 2001 row stays out.
  ASSERT_EQ(c.run({"--export", "query", c.p.path("q.xlsx")}), 0) << c.err.toStdString();
  EXPECT_EQ(c.out.trimmed(), "exported 1 row(s) to " + c.p.path("q.xlsx") + " (sheet DBGrid3)");
  EXPECT_EQ(readXlsx(c.p.path("q.xlsx")),
            (QStringList{"DBGrid3", "对象姓名|电话号码|对象类型|发送内容|发送时间|发送状态",
                         "王|13800000001|通知|您好|" + today + " 09:00:00|已发送"}));
  ASSERT_EQ(c.run({"--export", "live", c.p.path("l.xlsx"), "--from", "2001-01-01"}), 0) << c.err.toStdString();
  const QStringList live = readXlsx(c.p.path("l.xlsx"));
  EXPECT_EQ(live.mid(0, 2), (QStringList{"DBGrid1", "对象姓名|电话号码|发送内容|发送时间|发送状态"}));
  // Sheet name, header and two rows: --from 2001-01-01 brings the old row in as well.
  EXPECT_EQ(live.size(), 4);
  EXPECT_EQ(c.run({"--export", "received", c.p.path("r.xlsx")}), 2);
  EXPECT_EQ(c.run({"--export", "live", c.p.path("no-such-folder/l.xlsx")}), 1);
  EXPECT_FALSE(c.err.isEmpty());
}

TEST(DeskCommandLine, ImportReadsUtf8AndGbkFilesAndRefusesANulByte) {
  const struct {
    const char* name;
    QByteArray bytes;
    const char* text;    // as the dialog shows it; nullptr: refused
    // The length rule counts GBK bytes: 王五1380000 is 2 × 2 + 7 = 11 bytes and is queued, though it
    // has 9 characters and would take 13 bytes in UTF-8.
    QStringList queued;  // fphone of the rows --import queues
  } files[] = {
      {"UTF-8 with a byte-order mark",
       QByteArray("\xEF\xBB\xBF"
                  "13800000001\r\n13800000002\r\n"),
       "13800000001\r\n13800000002\r\n",
       {"13800000001", "13800000002"}},
      {"UTF-8 without a mark",
       QString::fromUtf8("王五1380000\n13800000003\n").toUtf8(),
       "王五1380000\n13800000003\n",
       {"王五1380000", "13800000003"}},
      {"GBK",
       store::gbk::encode(QString::fromUtf8("王五1380000\r\n13800000004\r\n")),
       "王五1380000\r\n13800000004\r\n",
       {"王五1380000", "13800000004"}},
      {"NUL byte",
       QByteArray("13800000001\n1380\0"
                  "000002\n",
                  20),
       nullptr,
       {}},
  };
  // The NUL case passes its length explicitly, since a QByteArray built from a plain literal would
  // end at the NUL. Its literal is split because \0 followed by digits would be read as one octal
  // escape.
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    // A fresh database for each file, as 13800000001 with the same text would otherwise be skipped
    // as already queued.
    Cli c;
    QFile file(c.p.path("numbers.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(f.bytes);
    file.close();
    const int rc = c.run({"--import", file.fileName(), "--text", "开业酬宾"});
    EXPECT_EQ(c.p.db->rows("select fphone from sms_mess order by fid").size(), f.queued.size());
    QStringList phones;
    for (const store::Row& r : c.p.db->rows("select fphone from sms_mess order by fid")) phones << r.value(0);
    EXPECT_EQ(phones, f.queued);
    // The first line of this file is a valid number, yet it is not queued either: a NUL refuses
    // the whole file.
    if (!f.text) {
      EXPECT_EQ(rc, 1);
      EXPECT_TRUE(c.err.contains("第 2 行含有 NUL 字节")) << c.err.toStdString();
    } else {
      EXPECT_EQ(rc, 0) << c.err.toStdString();
    }

    // The import dialog reads a file with the same reader.
    ScriptedOperator op{true};
    sms::Tfmimport dialog(*c.p.db, op);
    auto* numbers = dialog.findChild<QPlainTextEdit*>("Memo1");
    // Old text in the box shows whether a load replaced it or, for a refused file, left it alone.
    numbers->setPlainText("旧");
    dialog.loadNumbersFile(file.fileName());
    if (f.text) {
      // toPlainText() separates lines with \n alone, so the expected text is split and rejoined
      // the same way.
      EXPECT_EQ(numbers->toPlainText(), sms::splitLines(QString::fromUtf8(f.text)).join("\n"));
      EXPECT_TRUE(op.seen.isEmpty()) << op.seen.join(" / ").toStdString();
    } else {
      EXPECT_EQ(numbers->toPlainText(), "旧");
      ASSERT_EQ(op.seen.size(), 1);
      EXPECT_EQ(op.seen[0], "系统提示|文件 " + file.fileName() + " 第 2 行含有 NUL 字节，没有导入任何号码。");
    }
  }
}

TEST(DeskCommandLine, ATextGbkCannotHoldIsRefusedAndNothingQueued) {
  Cli c;
  QFile numbers(c.p.path("numbers.txt"));
  ASSERT_TRUE(numbers.open(QIODevice::WriteOnly));
  // The number itself is valid, so only the text can cause the refusal.
  numbers.write("13800000001\r\n");
  numbers.close();
  const QStringList commands[] = {{"--import", numbers.fileName(), "--text", "开业😀"},
                                  {"--group-send", "--member-type", "全部对象", "--text", "开业😀"}};
  for (const QStringList& args : commands) {
    EXPECT_EQ(c.run(args), 2) << args.join(' ').toStdString();
    // The message names the character that GBK has no code for, not just the option.
    EXPECT_TRUE(c.err.contains("--text 😀")) << c.err.toStdString();
  }
  EXPECT_EQ(c.p.db->value("select count(*) from sms_mess"), "0");
}
