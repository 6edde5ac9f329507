#include <gtest/gtest.h>

#include <QFile>
#include <QElapsedTimer>
#include <QProcess>

#include "tests/support/temp_parlour.h"

TEST(Db, QueryHelpersReadTextAndBindEveryValue) {
  TempParlour p;
  Db& db = *p.db;
  db.exec("insert into zy_room (fh, froomname, fstate, ffzstate) values (?, ?, ?, ?)",
          {"101", "足疗101", "空闲", QVariant()});
  EXPECT_EQ(db.value("select froomname from zy_room where fh = ?", {"101"}), "足疗101");
  EXPECT_EQ(db.value("select ffzstate from zy_room where fh = ?", {"101"}), "");  // null
  EXPECT_EQ(db.value("select froomname from zy_room where fh = ?", {"999"}), "");  // no row
  EXPECT_EQ(db.value("select count(*) from zy_room where fh = ?", {"999"}), "0");
  EXPECT_TRUE(db.exists("select 1 from zy_room where fh = ?", {"101"}));
  EXPECT_FALSE(db.exists("select 1 from zy_room where fh = ?", {"' or '1'='1"}));
  EXPECT_EQ(db.rows("select fh, froomname, ffzstate from zy_room"), (QList<Row>{{"101", "足疗101", ""}}));
  EXPECT_EQ(db.exec("update zy_room set fstate = ? where fh = ?", {"占用", "101"}), 1);
  EXPECT_EQ(db.rowCount("select * from zy_room"), 1);
  EXPECT_THROW(db.value("select nosuchcolumn from zy_room"), DbError);
}

TEST(Db, GetdateAndMinuteDifferenceFollowTheProgramClock) {
  TempParlour p;
  Db& db = *p.db;
  p.clock.set(QDateTime(QDate(2026, 12, 15), QTime(23, 59, 30)));
  EXPECT_EQ(db.value("select getdate()"), "2026-12-15 23:59:30");
  const QString diff = "select " + db.dialect().minutesBetween("?", "?");
  struct Case {
    const char* a;
    const char* b;
    const char* minutes;
  } cases[] = {
      {"2026-12-15 10:00:59", "2026-12-15 10:01:00", "1"},  // a boundary crossed
      {"2026-12-15 10:00:00", "2026-12-15 10:00:59", "0"},
      {"2026-12-15 10:01:00", "2026-12-15 10:00:59", "-1"},
      {"2026-12-15 23:59:30", "2026-12-16 00:00:10", "1"},
      {"2026-12-15 10:00:00", "2026-12-15 11:30:00", "90"},
  };
  for (const auto& c : cases) EXPECT_EQ(db.value(diff, {c.a, c.b}), c.minutes) << c.a << " -> " << c.b;
  EXPECT_EQ(db.value("select " + db.dialect().minutesBetween("getdate()", "?"), {"2026-12-16 00:01:00"}), "2");
  EXPECT_EQ(db.value("select " + db.dialect().minutesBetween("?", "?"), {QVariant(), "2026-12-16"}), "");
}

TEST(Db, OpenFailuresCarryTheReason) {
  TempParlour p;
  QFile junk(p.path("junk.db"));
  junk.open(QIODevice::WriteOnly);
  junk.write(QByteArray(4096, 'x'));
  junk.close();
  struct Case {
    QString connect;
    const char* why;
  } cases[] = {
      {"", "connectstring is empty"},
      {"Provider=Foo;Data Source=x", "unknown provider"},
      {"Provider=SQLite;Data Source=" + p.path("junk.db"), "not a database"},
      {"Provider=SQLite;Data Source=" + p.path("no/such/folder/x.db"), "does not exist"},
  };
  for (const auto& c : cases) {
    try {
      Db::open(c.connect, p.clock);
      ADD_FAILURE() << "opened " << c.connect.toStdString();
    } catch (const DbError& e) {
      EXPECT_TRUE(e.text().contains(c.why)) << e.what();
    }
  }
}

TEST(Db, TwoProcessesWriteOneFileWithoutLockFailures) {
  TempParlour p;
  const QString file = p.path("parlour.db");
  QProcess a, b;
  a.start(DB_WRITER, {file, "insert", "300", "A"});
  b.start(DB_WRITER, {file, "insert", "300", "B"});
  for (int i = 0; i < 300; ++i) p.db->exec("insert into sms_mess (fphone, fstate) values (?, ?)", {"C", "等待发送"});
  ASSERT_TRUE(a.waitForFinished(60000));
  ASSERT_TRUE(b.waitForFinished(60000));
  EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().constData();
  EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().constData();
  EXPECT_EQ(p.db->value("select count(*) from sms_mess"), "900");
  EXPECT_EQ(p.db->value("select count(distinct fid) from sms_mess"), "900");
}

TEST(Db, WriterWaitsForALockHeldTwoSeconds) {
  TempParlour p;
  QProcess holder;
  holder.start(DB_WRITER, {p.path("parlour.db"), "hold", "2000"});
  ASSERT_TRUE(holder.waitForReadyRead(30000));  // "locked"
  QElapsedTimer t;
  t.start();
  p.db->exec("insert into sms_mess (fphone) values (?)", {"x"});
  EXPECT_GE(t.elapsed(), 1000);
  ASSERT_TRUE(holder.waitForFinished(30000));
  EXPECT_EQ(holder.exitCode(), 0);
  EXPECT_EQ(p.db->value("select count(*) from sms_mess"), "1");
}

TEST(Transaction, CommitKeepsLeavingWithoutRollsBackAndNestedUnitsAreSavepoints) {
  TempParlour p;
  Db& db = *p.db;
  auto rooms = [&db] { return db.value("select count(*) from zy_room"); };
  {
    Transaction kept(db);
    db.exec("insert into zy_room (fh) values ('101')");
    kept.commit();
  }
  EXPECT_EQ(rooms(), "1");
  try {
    Transaction dropped(db);
    db.exec("insert into zy_room (fh) values ('102')");
    throw std::runtime_error("failure half-way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(rooms(), "1");
  {
    Transaction outer(db);
    db.exec("insert into zy_room (fh) values ('103')");
    {
      Transaction inner(db);
      db.exec("insert into zy_room (fh) values ('104')");
    }  // the inner unit alone is undone
    {
      Transaction inner(db);
      db.exec("insert into zy_room (fh) values ('105')");
      inner.commit();
    }
    EXPECT_EQ(rooms(), "3");
  }  // and the outer one takes the committed inner unit with it
  EXPECT_EQ(rooms(), "1");
  // The connection is usable for a new unit afterwards.
  Transaction again(db);
  db.exec("insert into zy_room (fh) values ('106')");
  again.commit();
  EXPECT_EQ(rooms(), "2");
}
