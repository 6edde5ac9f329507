#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "common/error_text.h"
#include "sms/app/frmmain.h"
#include "sms/desk/import_dialog.h"
#include "sms/desk/message_import.h"
#include "sms/service/gateway_client.h"
#include "store/config.h"
#include "tests/sms/desk_support.h"
#include "tests/sms/sms_support.h"
#include "tests/support/lock_holder.h"
#include "tests/support/temp_parlour.h"

namespace {

// Builds n different numbers of 11 digits, one per line: "139" and a counter padded to eight
// places, so column(3) gives 13900000000 to 13900000002. They stay 11 long while the counter is
// below 100000000.
QString column(int n, int from = 0) {
  QStringList lines;
  for (int i = 0; i < n; ++i) lines << QStringLiteral("139%1").arg(from + i, 8, 10, QLatin1Char('0'));
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

TEST(DeskImport, ElevenByteLinesQueuedOnceEach) {
  TempParlour p;
  // A row that has already gone out, to show that the check for repeats looks at the number and
  // the text and not at the state.
  p.db->exec("insert into sms_mess (fname, fphone, fmess, fstate) values ('x', '13800000009', '开业', '已发送')");
  const struct {
    const char* line;
    bool queued;
  } lines[] = {
      {"13800000001", true},
      {"13800000001", false},   // twice in the column
      {"13800000002 ", false},  // trailing blank: 12 bytes
      {"1380000000", false},    // 10
      {"abcdefghijk", true},    // 11 letters: the dispatch loop judges the number
      {"１３８０００", false},  // six full-width digits: 12 bytes
      {"号码号码号码", false},
      {"13800000009", false},  // already had this text, although it went out
      {"", false},
  };
  QStringList column;
  for (const auto& l : lines) column << QString::fromUtf8(l.line);
  const sms::ImportResult r = sms::importNumbers(*p.db, column.join("\r\n"), "开业");
  EXPECT_EQ(r.queued, 2);
  // The repeat within the column and the number that already had the text. The other lines that
  // are not queued fail on their length.
  EXPECT_EQ(r.duplicates, 2);
  EXPECT_EQ(p.db->rows("select fname, fphone, fstate, fmess, fdatetime, fadg, ftype from sms_mess where fstate = "
                       "'等待发送' order by fid"),
            (QList<store::Row>{{"导入", "13800000001", "等待发送", "开业", "2026-12-15 14:00:00", "411623", ""},
                               {"导入", "abcdefghijk", "等待发送", "开业", "2026-12-15 14:00:00", "411623", ""}}));
  // The same column again queues nothing; another text queues each number once more.
  EXPECT_EQ(sms::importNumbers(*p.db, column.join("\n"), "开业").queued, 0);
  // A repeat means the same number with the same text, so under a new text the number that was
  // sent before is queued too: 2 + 1 = 3.
  EXPECT_EQ(sms::importNumbers(*p.db, column.join("\n"), "开业\r\n第二行").queued, 3);
  // Either field empty: nothing at all.
  EXPECT_EQ(sms::importNumbers(*p.db, "", "开业").lines, 0);
  EXPECT_EQ(sms::importNumbers(*p.db, "13800000005", "").lines, 0);
}

TEST(DeskImport, AFailedBatchLeavesNoHalfOfIt) {
  TempParlour p;
  // column(450) in batches of 200 gives counters 0 to 199, 200 to 399 and 400 to 449. The trigger
  // stops at 300, in the middle of the second batch.
  p.db->exec(
      "create trigger refuse before insert on sms_mess when new.fphone = '13900000300' "
      "begin select raise(abort, 'refused'); end");
  EXPECT_THROW(sms::importNumbers(*p.db, column(450), "x", {}, 200), store::DbError);
  // The first batch stands; the one that failed is gone whole.
  EXPECT_EQ(p.db->value("select count(*) from sms_mess"), "200");
  // Counters 200 to 299 had been inserted before the failure and are rolled back with their batch,
  // so 199 is the highest left.
  EXPECT_EQ(p.db->value("select max(fphone) from sms_mess"), "13900000199");
}

// Qt's default chooser reads each listed file to tell its type: opening and closing the database's
// files drops this process's SQLite locks, and another program's close then deletes the WAL this
// connection still writes into (rows "saved" and lost).
TEST(DeskImport, TheFileChooserOnTheDatabaseFolderLeavesSqliteItsLocks) {
  TempParlour p;
  const QString file = p.path("parlour.db");
  ASSERT_TRUE(QFile::exists(file + "-wal") && QFile::exists(file + "-shm"));
  const QString cwd = QDir::currentPath();
  QDir::setCurrent(p.dir.path());  // the programs run beside their database
  ScriptedOperator op{true};
  sms::Tfmimport dialog(*p.db, op);
  dialog.show();
  QString startedIn;
  QStringList types;
  whenDialogShows(QFileDialog::staticMetaObject, [&](QWidget* w) {
    auto* chooser = static_cast<QFileDialog*>(w);
    startedIn = chooser->directory().absolutePath();
    chooser->selectNameFilter(chooser->nameFilters().last());  // all files: the database's are listed
    chooser->setDirectory(p.dir.path());
    auto* files = chooser->findChild<QFileSystemModel*>();
    const QStringList names{"parlour.db", "parlour.db-wal", "parlour.db-shm"};
    auto typed = [&] {
      types.clear();
      for (const QString& n : names) types << files->type(files->index(p.path(n)));
      return !types.contains(QString());
    };
    QTRY_VERIFY_WITH_TIMEOUT(typed(), 5000);
    QTest::qWait(300);  // the icons too
    chooser->reject();
  });
  QTest::mouseClick(dialog.findChild<QPushButton*>("Button3"), Qt::LeftButton);
  QDir::setCurrent(cwd);
  EXPECT_EQ(types.size(), 3) << "the chooser listed the database's folder";
  EXPECT_NE(QDir(startedIn).canonicalPath(), QDir(p.dir.path()).canonicalPath());

  runDbWriter(file, {"insert", "1", "other"});  // another program opens and closes the database
  EXPECT_TRUE(QFile::exists(file + "-wal")) << "the other program's close took the WAL away";
  p.db->exec("insert into sms_mess (fphone, fmess, fstate) values ('after', 'x', '等待发送')");
  EXPECT_EQ(runDbWriter(file, {"count", "after"}), "1") << "a row saved here never reached the file";
}

TEST(DeskImport, DialogSavesWithProgressAndKeepsTheWindowAlive) {
  TempParlour p;
  ScriptedOperator op{true};
  sms::Tfmimport dialog(*p.db, op);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "导入短信");
  auto* numbers = dialog.findChild<QPlainTextEdit*>("Memo1");
  auto* text = dialog.findChild<QPlainTextEdit*>("Memo2");
  auto* save = dialog.findChild<QPushButton*>("Button1");
  ASSERT_TRUE(numbers && text && save);
  EXPECT_EQ(save->text(), "保存");

  numbers->setPlainText(column(3));
  QTest::mouseClick(save, Qt::LeftButton);  // no text: nothing, no box
  EXPECT_TRUE(op.seen.isEmpty());
  EXPECT_EQ(p.db->value("select count(*) from sms_mess"), "0");

  numbers->setPlainText(column(3000));
  text->setPlainText("新店开业");
  // Events go on during the run: a timer fires while "保存" is off and the progress shows.
  bool ranDuringImport = false, saveWasOff = false, progressShown = false;
  QString progressTitle;
  // The timer can fire only when events are handled. Seeing fewer than 3000 rows, the button off
  // and the progress window at that moment proves that the import lets events through while it
  // runs.
  QTimer::singleShot(0, [&] {
    ranDuringImport = p.db->value("select count(*) from sms_mess").toInt() < 3000;
    saveWasOff = !save->isEnabled();
    auto* progress = dialog.findChild<QProgressDialog*>("WorkProgress");
    progressShown = progress != nullptr;
    if (progress) progressTitle = progress->windowTitle();
  });
  // The import runs inside this click and is over when it returns, so the captured variables are
  // set by then and the checks below see the final state.
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_TRUE(ranDuringImport);
  EXPECT_TRUE(saveWasOff);
  EXPECT_TRUE(progressShown);
  EXPECT_EQ(progressTitle, "信息发送平台");
  // The button comes back only after a success; DialogErrorKeepsSaveOff checks the other outcome.
  EXPECT_TRUE(save->isEnabled());
  EXPECT_EQ(op.seen, QStringList{"信息发送平台|短信导入成功"});
  // Counting distinct numbers also rules out that 3000 rows were reached with repeats.
  EXPECT_EQ(p.db->value("select count(distinct fphone) from sms_mess where fmess = '新店开业'"), "3000");
}

TEST(DeskImport, DialogErrorKeepsSaveOff) {
  TempParlour p;
  // Refuses every insert, so the first number already fails.
  p.db->exec("create trigger refuse before insert on sms_mess begin select raise(abort, 'refused'); end");
  ScriptedOperator op{true};
  sms::Tfmimport dialog(*p.db, op);
  dialog.findChild<QPlainTextEdit*>("Memo1")->setPlainText("13800000001");
  dialog.findChild<QPlainTextEdit*>("Memo2")->setPlainText("x");
  auto* save = dialog.findChild<QPushButton*>("Button1");
  QTest::mouseClick(save, Qt::LeftButton);
  // An ASSERT, because the next check reads element 0.
  ASSERT_EQ(op.seen.size(), 1);
  // The reason (with its SQL) goes to the log; the box speaks the operator's language.
  EXPECT_EQ(op.seen[0], "系统提示|" + common::kDatabaseFailed);
  EXPECT_FALSE(save->isEnabled());
}

TEST(DeskImport, MainWindowOpensTheDialog) {
  TempParlour p;
  store::IniFile ini(p.path("connect.ini"));
  sms::HttpSmsGateway gw({QStringLiteral("127.0.0.1"), closedPort()});
  ScriptedOperator op;
  textpost::Tfmmain w(*p.db, p.clock, ini, sms::SmsSettings{}, gw, op);
  w.show();
  QString title;
  // Set up before the click on 导入, since it has to work the dialog while that click is still being
  // handled. It saves with Button1 and then presses Button2 so that the dialog does not stay open.
  whenDialogShows(sms::Tfmimport::staticMetaObject, [&](QWidget* d) {
    title = d->windowTitle();
    d->findChild<QPlainTextEdit*>("Memo1")->setPlainText("13800000001\n13800000002");
    d->findChild<QPlainTextEdit*>("Memo2")->setPlainText("x");
    QTest::mouseClick(d->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    QTest::mouseClick(d->findChild<QPushButton*>("Button2"), Qt::LeftButton);
  });
  QTest::mouseClick(w.button("导入"), Qt::LeftButton);
  EXPECT_EQ(title, "导入短信");
  // The message arrives at the operator given to the main window, so the window passes it on to
  // the dialog.
  EXPECT_EQ(op.seen, QStringList{"信息发送平台|短信导入成功"});
  EXPECT_EQ(p.db->value("select count(*) from sms_mess"), "2");
}
