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
      {"Provider=SQLite;Data Source=" + p.path("typo.db"), "does not exist"},
  };
  for (const auto& c : cases) {
    try {
      Db::open(c.connect, p.clock);
      ADD_FAILURE() << "opened " << c.connect.toStdString();
    } catch (const DbError& e) {
      EXPECT_TRUE(e.text().contains(c.why)) << e.what();
    }
  }
  EXPECT_FALSE(QFile::exists(p.path("typo.db"))) << "a failed open leaves no empty database behind";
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

TEST(DbTransaction, CommitKeepsTheWorkAndLeavingTheScopeWithoutItUndoesIt) {
  TempParlour p;
  Db& db = *p.db;
  {
    Db::Transaction t(db);
    db.exec(QStringLiteral("insert into zy_cardset (fcardid) values (?)"), {QStringLiteral("kept")});
    t.commit();
  }
  try {
    Db::Transaction t(db);
    db.exec(QStringLiteral("insert into zy_cardset (fcardid) values (?)"), {QStringLiteral("undone")});
    throw std::runtime_error("a step failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(db.value(QStringLiteral("select group_concat(fcardid) from zy_cardset")), QStringLiteral("kept"));
  // The connection is usable again for the next transaction.
  Db::Transaction again(db);
  again.commit();
  EXPECT_THROW(again.commit(), DbError);
}

// Date-times reach SQL Server as ISO 8601 with the 'T', which datetime reads the same under every
// language and SET DATEFORMAT ("2026-12-05 08:00:00" is 12 May under dmy); other values stay.
TEST(Db, ServerParametersCarryLanguageIndependentDates) {
  struct Case {
    QVariant in;
    QVariant out;
  } cases[] = {
      {"2026-12-05 08:00:00", "2026-12-05T08:00:00"},
      {"2026-12-05 08:00:00.250", "2026-12-05T08:00:00.250"},
      {"2026-12-05", "2026-12-05T00:00:00"},
      {QDateTime(QDate(2026, 12, 5), QTime(8, 0, 9)), "2026-12-05T08:00:09"},
      {QDate(2026, 12, 5), "2026-12-05T00:00:00"},
      {"2026-12-05 8:00", "2026-12-05 8:00"},  // not the row form: a text like any other
      {"足疗101", "足疗101"},
      {"13800000000", "13800000000"},
      {QVariant(), QVariant()},
      {7, 7},
  };
  for (const auto& c : cases) EXPECT_EQ(serverParameter(c.in), c.out) << qPrintable(c.in.toString());
}

TEST(Transaction, CommitKeepsLeavingWithoutRollsBackAndNestedUnitsAreSavepoints) {
  TempParlour p;
  Db& db = *p.db;
  auto rooms = [&db] { return db.value("select count(*) from zy_room"); };
  {
    Db::Transaction kept(db);
    db.exec("insert into zy_room (fh) values ('101')");
    kept.commit();
  }
  EXPECT_EQ(rooms(), "1");
  try {
    Db::Transaction dropped(db);
    db.exec("insert into zy_room (fh) values ('102')");
    throw std::runtime_error("failure half-way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(rooms(), "1");
  {
    Db::Transaction outer(db);
    db.exec("insert into zy_room (fh) values ('103')");
    {
      Db::Transaction inner(db);
      db.exec("insert into zy_room (fh) values ('104')");
    }  // the inner unit alone is undone
    {
      Db::Transaction inner(db);
      db.exec("insert into zy_room (fh) values ('105')");
      inner.commit();
    }
    EXPECT_EQ(rooms(), "3");
  }  // and the outer one takes the committed inner unit with it
  EXPECT_EQ(rooms(), "1");
  // The connection is usable for a new unit afterwards.
  Db::Transaction again(db);
  db.exec("insert into zy_room (fh) values ('106')");
  again.commit();
  EXPECT_EQ(rooms(), "2");
}

// Reals read as text: whole values in qint64's range without a fraction, the rest as written;
// huge and infinite values must not go through an integer cast.
TEST(Db, RealsReadAsText) {
  TempParlour p;
  const struct {
    const char* sql;
    const char* text;
  } cases[] = {
      {"select 12.0", "12"},       {"select -3.0", "-3"},         {"select 2.5", "2.5"},
      {"select 1e19", "1e+19"},    {"select -1e19", "-1e+19"},    {"select 9e999", "inf"},
      {"select -9e999", "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(p.db->value(QString::fromLatin1(c.sql)), QLatin1String(c.text)) << c.sql;
}
