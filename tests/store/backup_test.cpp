/*
 * Runs the backup command as a separate process on a temporary database and judges it by its exit
 * code, its output and the files it leaves. One test takes three copies while a second process
 * keeps inserting, then reopens each copy to count rows and check integrity. The other runs
 * backups that must be refused and compares an earlier file byte for byte after each.
 */
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "tests/support/temp_parlour.h"

namespace {

// Each call opens its own connection and drops it on return, so a poll sees the rows committed so
// far. The table name is joined into the SQL, so pass literals only.
int rowsIn(const QString& file, const QString& table) {
  store::SystemClock clock;
  auto db = store::Db::open(QStringLiteral("Provider=SQLite;Data Source=") + file, clock);
  return db->value(QStringLiteral("select count(*) from ") + table).toInt();
}

}  // namespace

// The copy finishes while another program commits row after row (a step-wise backup starts over
// at each of those commits), is one whole moment of the file, and checks out.
TEST(Backup, FinishesWhileAnotherProgramWritesAndTheCopyChecksOut) {
  TempParlour p(true);
  p.db.reset();  // only the writer and the backup have the file open
  const QString file = p.path("parlour.db");
  QProcess writer;
  writer.start(DB_WRITER, {file, "insert", "2000000", "13800000000"});
  ASSERT_TRUE(writer.waitForStarted());
  // Ends at 200 rows, so the first copy has rows to count, or after ten seconds.
  QDeadlineTimer started(10000);
  while (rowsIn(file, "sms_mess") < 200 && !started.hasExpired()) QThread::msleep(20);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const QString copy = p.path(QStringLiteral("copy%1.db").arg(round));
    QProcess backup;
    backup.start(PARLOUR_DB, {"backup", copy, "--database", file});
    ASSERT_TRUE(backup.waitForFinished(30000)) << "the backup did not finish under the writer";
    const QString out = QString::fromUtf8(backup.readAllStandardOutput());
    EXPECT_EQ(backup.exitCode(), 0) << backup.readAllStandardError().constData();
    EXPECT_TRUE(out.contains(QStringLiteral("integrity ok"))) << out.toStdString();
    // A writer that had already ended would make this round a backup of a quiet file, which proves
    // nothing about concurrent commits.
    ASSERT_EQ(writer.state(), QProcess::Running) << "the writer must still be writing";
    EXPECT_GT(rowsIn(copy, "sms_mess"), 0);
    // The writer adds to sms_mess, so that count moves on after the copy and can only be checked
    // as above zero; zy_room stands still and can be compared exactly.
    EXPECT_EQ(rowsIn(copy, "zy_room"), rowsIn(file, "zy_room"));
    EXPECT_FALSE(QFile::exists(copy + QStringLiteral("-wal"))) << "the copy is one file";
    store::SystemClock clock;
    auto copied = store::Db::open(QStringLiteral("Provider=SQLite;Data Source=") + copy, clock);
    EXPECT_EQ(copied->value(QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
  }
  writer.kill();
  writer.waitForFinished();
}

// What cannot be backed up says why and leaves an earlier copy at the destination whole.
TEST(Backup, RefusedWithTheReasonAndTheOldCopyKept) {
  TempParlour p;
  const QString copy = p.path("copy.db");
  QFile old(copy);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("earlier copy");
  old.close();
  // The first case aims at copy.db, so a backup that emptied its destination before checking its
  // source would show in the byte comparison below.
  const struct {
    const char* name;
    QStringList args;
    const char* reason;
  } cases[] = {
      {"no such file", {"backup", copy, "--database", p.path("none.db")}, "is no database file"},
      {"onto itself", {"backup", p.path("parlour.db"), "--database", p.path("parlour.db")}, "another file"},
      {"folder missing", {"backup", p.path("no/copy.db"), "--database", p.path("parlour.db")}, "cannot open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QProcess backup;
    backup.start(PARLOUR_DB, c.args);
    ASSERT_TRUE(backup.waitForFinished(20000));
    EXPECT_EQ(backup.exitCode(), 1);
    const QString err = QString::fromUtf8(backup.readAllStandardError());
    EXPECT_TRUE(err.contains(QString::fromUtf8(c.reason))) << err.toStdString();
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("earlier copy"));
    old.close();
  }
}
