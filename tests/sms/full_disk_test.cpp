/*
 * Fills a tiny file system and checks that a failed write changes nothing that counts. Each case
 * goes the same way: set up, fill the disk, try and expect the failure, look at what is left, make
 * room and do the same operation again. The second, successful try shows that the lack of space
 * caused the failure and that it left nothing in the way. Where the tiny file system cannot be set
 * up, the test is skipped.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "sms/desk/business_report.h"
#include "sms/desk/xlsx_export.h"
#include "sms/service/dispatch.h"
#include "sms/service/gateway_client.h"
#include "sms/service/send_journal.h"
#include "sms/service/settings.h"
#include "tests/sms/sms_support.h"
#include "tests/support/temp_parlour.h"
#include "tests/support/tiny_filesystem.h"

namespace {

sms::SmsSettings account() {
  sms::SmsSettings s;
  s.user = QStringLiteral("shuolan");
  s.password = QStringLiteral("secret");
  s.signature = QStringLiteral("【店】");
  return s;
}

// The result of open is ignored on purpose: a missing file reads as an empty array, which matches
// the empty before of the export case.
QByteArray slurp(const QString& p) {
  QFile f(p);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

}  // namespace

// The journal cannot be saved on a full disk (no block, or no inode): the message is not sent, its
// row stays waiting, and no entry is left to fail it later. With room again it goes out once.
TEST(FullDisk, SendWhoseJournalCannotBeSavedIsNotMade) {
  // The two run out separately: with blocks free but no inode left, existing files can still grow
  // while a new one cannot be created.
  for (const bool inodes : {false, true}) {
    SCOPED_TRACE(inodes ? "no inode left" : "no block left");
    TinyFilesystem fs;
    if (!fs.ok()) GTEST_SKIP() << fs.why().toStdString();
    TempParlour p;
    SimProcess sim;
    sms::HttpSmsGateway gw(sim.address());
    p.db->exec(QStringLiteral(
        "insert into sms_mess (fname, fphone, fmess, fstate, fcount, fdatetime, ftype, fadg) "
        "values ('客人', '13800000001', 'one', '等待发送', 0, '2026-12-15 13:00:00', '会员验证', '411623')"));
    const QString fid = p.db->value(QStringLiteral("select max(fid) from sms_mess"));
    // Only the journal lies on the tiny file system. The database is in TempParlour's own folder,
    // so its writes go on working while the journal's fail.
    sms::SendJournal journal(fs.path(QStringLiteral("textpost.journal")));
    if (inodes)
      fs.fillInodes();
    else
      fs.fillBlocks();
    QString current;
    // The second tick shows that the first failure left no state behind: an entry kept in memory
    // could make this tick treat the row as already tried.
    for (int tick = 0; tick < 2; ++tick) {
      const sms::DispatchResult r = sms::dispatchTick(*p.db, gw, account(), current, journal);
      EXPECT_EQ(r.kind, sms::DispatchResult::Error) << tick;
      EXPECT_TRUE(journal.entries().isEmpty());
    }
    EXPECT_TRUE(sim.accepted().isEmpty());
    EXPECT_EQ(p.db->rows(QStringLiteral("select fstate, fcount from sms_mess where fid = ?"), {fid}).value(0),
              (store::Row{"等待发送", "0"}));
    // Neither a partly written journal nor a helper file may remain.
    EXPECT_TRUE(fs.leftOver().isEmpty());

    fs.makeRoom();
    EXPECT_EQ(sms::dispatchTick(*p.db, gw, account(), current, journal).kind, sms::DispatchResult::Sent);
    EXPECT_EQ(sms::dispatchTick(*p.db, gw, account(), current, journal).kind, sms::DispatchResult::Idle);
    EXPECT_EQ(sim.accepted(), QStringList{QStringLiteral("13800000001 one【店】")});
    EXPECT_TRUE(fs.leftOver().isEmpty()) << "an empty journal leaves no file";
  }
}

// The desk's files on a full disk: the old template stays whole, an export leaves no file.
TEST(FullDisk, DeskFilesAreWrittenWholeOrNotAtAll) {
  const QByteArray oldTemplate = "\xD3\xAA\xD2\xB5\xC8\xD5\xC6\xDA\r\n,\r\n";  // 营业日期 , (GBK)
  const struct {
    const char* name;
    const char* file;
    QByteArray before;  // empty: no file before
    std::function<void(const QString&)> write;
  } cases[] = {
      {"message.txt", "message.txt", oldTemplate,
       [](const QString& f) { sms::report::writeTemplate(f, QStringList(200, QStringLiteral("总客数"))); }},
      {"export",
       "DBGrid1.xlsx",
       {},
       [](const QString& f) {
         sms::SheetData sheet{QStringLiteral("DBGrid1"), {QStringLiteral("电话号码")}, {}};
         // The number is padded to two digits, so i = 7 gives 13800000007, eleven digits like a
         // real phone number.
         for (int i = 0; i < 50; ++i)
           sheet.rows << QStringList{QStringLiteral("138000000%1").arg(i, 2, 10, QLatin1Char('0'))};
         sms::writeXlsx(f, sheet);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TinyFilesystem fs;
    if (!fs.ok()) GTEST_SKIP() << fs.why().toStdString();
    const QString file = fs.path(QString::fromLatin1(c.file));
    if (!c.before.isEmpty()) {
      ASSERT_TRUE(fs.put(QString::fromLatin1(c.file), c.before));
    }
    // Must come after the old template is put in place, as that needs room too.
    fs.fillBlocks();
    EXPECT_THROW(c.write(file), std::runtime_error);
    // Lists what is in the file system, so a temporary file left beside the target fails the check
    // as well.
    EXPECT_EQ(fs.leftOver(), c.before.isEmpty() ? QStringList() : QStringList{QString::fromLatin1(c.file)});
    EXPECT_EQ(slurp(file), c.before);
    fs.makeRoom();
    c.write(file);
    // For the template this means the old text was replaced, for the export that the file is there
    // and not empty.
    EXPECT_NE(slurp(file), c.before);
  }
}
