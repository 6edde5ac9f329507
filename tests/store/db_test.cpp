#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include "tests/support/temp_parlour.h"

TEST(Db, QueryHelpersReadTextAndBindEveryValue) {
  TempParlour p;
  store::Db& db = *p.db;
  db.exec("insert into zy_room (fh, froomname, fstate, ffzstate) values (?, ?, ?, ?)",
          {"101", "足疗101", "空闲", QVariant()});
  EXPECT_EQ(db.value("select froomname from zy_room where fh = ?", {"101"}), "足疗101");
  EXPECT_EQ(db.value("select ffzstate from zy_room where fh = ?", {"101"}), "");   // null
  EXPECT_EQ(db.value("select froomname from zy_room where fh = ?", {"999"}), "");  // no row
  EXPECT_EQ(db.value("select count(*) from zy_room where fh = ?", {"999"}), "0");
  EXPECT_TRUE(db.exists("select 1 from zy_room where fh = ?", {"101"}));
  EXPECT_FALSE(db.exists("select 1 from zy_room where fh = ?", {"' or '1'='1"}));
  EXPECT_EQ(db.rows("select fh, froomname, ffzstate from zy_room"), (QList<store::Row>{{"101", "足疗101", ""}}));
  EXPECT_EQ(db.exec("update zy_room set fstate = ? where fh = ?", {"占用", "101"}), 1);
  EXPECT_EQ(db.rowCount("select * from zy_room"), 1);
  EXPECT_THROW(db.value("select nosuchcolumn from zy_room"), store::DbError);
}

TEST(Db, GetdateAndMinuteDifferenceFollowTheProgramClock) {
  TempParlour p;
  store::Db& db = *p.db;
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
      {"2026-12-15T10:00:59.900", "2026-12-15 10:01", "1"},
      {"2026/12/15 10:00:00", "2026-12-15 10:02:00", "2"},  // a form read by the general parser
      {"2026-12-31 23:59:59", "2027-01-01 00:00:00", "1"},
      {"2028-02-28 00:00:00", "2028-03-01 00:00:00", "2880"},
      {"2026-02-30 00:00:00", "2026-12-15 10:00:00", ""},  // no such day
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
      store::Db::open(c.connect, p.clock);
      ADD_FAILURE() << "opened " << c.connect.toStdString();
    } catch (const store::DbError& e) {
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
  store::Db& db = *p.db;
  {
    store::Db::Transaction t(db);
    db.exec(QStringLiteral("insert into zy_cardset (fcardid) values (?)"), {QStringLiteral("kept")});
    t.commit();
  }
  try {
    store::Db::Transaction t(db);
    db.exec(QStringLiteral("insert into zy_cardset (fcardid) values (?)"), {QStringLiteral("undone")});
    throw std::runtime_error("a step failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(db.value(QStringLiteral("select group_concat(fcardid) from zy_cardset")), QStringLiteral("kept"));
  // The connection is usable again for the next transaction.
  store::Db::Transaction again(db);
  again.commit();
  EXPECT_THROW(again.commit(), store::DbError);
}

// Date-times travel as date-time values: SQL Server gets ISO 8601 with the 'T', which datetime reads
// the same under every language and SET DATEFORMAT ("2026-12-05 08:00:00" is 12 May under dmy),
// SQLite the row form its rows hold. A text stays the text it is, however much it looks like a date.
TEST(Db, DateTimesAreBoundAsDatesAndTextsAsText) {
  const QDateTime at(QDate(2026, 12, 5), QTime(8, 0, 9, 250));
  struct Case {
    QVariant in;
    QVariant server;
    QVariant sqlite;
  } cases[] = {
      {at, "2026-12-05T08:00:09", "2026-12-05 08:00:09"},
      {QDate(2026, 12, 5), "2026-12-05T00:00:00", "2026-12-05"},
      {QDateTime(), QString(), QString()},  // an unset date-time binds as null
      {7, 7, 7},
      {QVariant(), QVariant(), QVariant()},
  };
  const store::Dialect server(store::Backend::SqlServer), lite(store::Backend::Sqlite);
  for (const auto& c : cases) {
    EXPECT_EQ(server.parameter(c.in), c.server) << qPrintable(c.in.toString());
    EXPECT_EQ(store::serverParameter(c.in), c.server) << qPrintable(c.in.toString());
    EXPECT_EQ(lite.parameter(c.in), c.sqlite) << qPrintable(c.in.toString());
  }
  EXPECT_TRUE(server.parameter(QDateTime()).toString().isNull());

  // Texts that look like dates, as a message, a card or a note may hold them.
  const char* const texts[] = {"2026-12-05",
                               "2026-12-05 08:00:00",
                               "2026-12-05 08:00:00.250",
                               "2026-12-05T08:00:00",
                               "2026-12-05 8:00",
                               "12/05/2026",
                               "20261205",
                               "足疗101",
                               "13800000000",
                               ""};
  TempParlour p;
  for (const char* t : texts) {
    const QString text = QString::fromUtf8(t);
    EXPECT_EQ(server.parameter(text), QVariant(text)) << t;
    EXPECT_EQ(lite.parameter(text), QVariant(text)) << t;
    p.db->exec("insert into sms_mess (fmess) values (?)", {text});
    EXPECT_EQ(p.db->value("select fmess from sms_mess where fid = (select max(fid) from sms_mess)"), text) << t;
  }
  // A date-time value lands in the row form the front desk reads.
  p.db->exec("insert into sms_mess (fmess, fdatetime) values (?, ?)", {"at", at});
  EXPECT_EQ(p.db->value("select fdatetime from sms_mess where fmess = ?", {"at"}), "2026-12-05 08:00:09");
  EXPECT_EQ(p.db->dialect().dateTimeValue(at), QDateTime(QDate(2026, 12, 5), QTime(8, 0, 9)));
}

TEST(Transaction, CommitKeepsLeavingWithoutRollsBackAndNestedUnitsAreSavepoints) {
  TempParlour p;
  store::Db& db = *p.db;
  auto rooms = [&db] { return db.value("select count(*) from zy_room"); };
  {
    store::Db::Transaction kept(db);
    db.exec("insert into zy_room (fh) values ('101')");
    kept.commit();
  }
  EXPECT_EQ(rooms(), "1");
  try {
    store::Db::Transaction dropped(db);
    db.exec("insert into zy_room (fh) values ('102')");
    throw std::runtime_error("failure half-way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(rooms(), "1");
  {
    store::Db::Transaction outer(db);
    db.exec("insert into zy_room (fh) values ('103')");
    {
      store::Db::Transaction inner(db);
      db.exec("insert into zy_room (fh) values ('104')");
    }  // the inner unit alone is undone
    {
      store::Db::Transaction inner(db);
      db.exec("insert into zy_room (fh) values ('105')");
      inner.commit();
    }
    EXPECT_EQ(rooms(), "3");
  }  // and the outer one takes the committed inner unit with it
  EXPECT_EQ(rooms(), "1");
  // The connection is usable for a new unit afterwards.
  store::Db::Transaction again(db);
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
      {"select 12.0", "12"},      {"select -3.0", "-3"},   {"select 2.5", "2.5"},     {"select 1e19", "1e+19"},
      {"select -1e19", "-1e+19"}, {"select 9e999", "inf"}, {"select -9e999", "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(p.db->value(QString::fromLatin1(c.sql)), QLatin1String(c.text)) << c.sql;
}

// Statements are prepared once per connection and run again with new values; a run ends finished,
// so a read that stopped at its first row holds no lock on the table.
TEST(PreparedStatements, RunAgainWithNewValuesAndLeaveNothingOpen) {
  TempParlour p;
  store::Db& db = *p.db;
  const QString insert = "insert into zy_cardset (fcardid) values (?)";
  for (const char* card : {"R1", "R2", "R3"}) EXPECT_EQ(db.exec(insert, {card}), 1);
  const QString byCard = "select fcardid from zy_cardset where fcardid = ?";
  EXPECT_EQ(db.value(byCard, {"R2"}), "R2");
  EXPECT_EQ(db.value(byCard, {"R9"}), "");
  EXPECT_EQ(db.value(byCard, {"R3"}), "R3");
  EXPECT_EQ(db.value("select fcardid from zy_cardset order by fcardid"), "R1");  // two rows left unread
  EXPECT_TRUE(db.exists("select 1 from zy_cardset"));
  db.exec("drop table zy_cardset");  // refused ("table is locked") while a statement on it is still active
  EXPECT_THROW(db.value(byCard, {"R1"}), store::DbError);
}

// A statement that fails is prepared afresh the next time, and the connection goes on.
TEST(PreparedStatements, AFailedRunDoesNotSpoilTheNextOne) {
  TempParlour p;
  store::Db& db = *p.db;
  const QString insert = "insert into zy_room (fid, fh) values (?, ?)";
  db.exec(insert, {1, "101"});
  EXPECT_THROW(db.exec(insert, {1, "102"}), store::DbError);  // the identity is taken
  EXPECT_EQ(db.exec(insert, {2, "102"}), 1);
  EXPECT_EQ(db.value("select group_concat(fh) from (select fh from zy_room order by fh)"), "101,102");
}

namespace {

// A clock that runs a statement of its own each time the database asks it the time.
class QueryingClock final : public store::Clock {
 public:
  QDateTime now() const override {
    if (db && !inside) {
      inside = true;
      inner = db->value(sql, {"inner"});
      inside = false;
    }
    return at;
  }
  QDateTime at{QDate(2026, 12, 15), QTime(14, 0, 0)};
  store::Db* db = nullptr;
  QString sql;
  mutable bool inside = false;
  mutable QString inner;
};

// A clock that moves one second each time it is read.
class TickingClock final : public store::Clock {
 public:
  QDateTime now() const override { return at.addSecs(reads++); }
  QDateTime at{QDate(2026, 12, 15), QTime(14, 0, 0)};
  mutable int reads = 0;
};

}  // namespace

// The same statement run again while it is still running (here from inside getdate()) gets a query
// of its own: the outer run keeps its values and its row.
TEST(PreparedStatements, ASecondRunInsideTheFirstDoesNotDisturbIt) {
  TempParlour p;
  QueryingClock clock;
  auto db = store::Db::open(p.connectString(), clock);
  clock.sql = "select ? || ' ' || getdate()";
  const QString at = store::dateTimeText(db->clock().now());
  clock.db = db.get();
  EXPECT_EQ(db->value(clock.sql, {"outer"}), "outer " + at);
  EXPECT_EQ(clock.inner, "inner " + at);
  clock.db = nullptr;
  EXPECT_EQ(db->value(clock.sql, {"again"}), "again " + at);
}

// getdate() is one value for a whole statement, as on SQL Server, and read afresh at each run.
TEST(PreparedStatements, GetdateIsOneValueForEachRunOfAStatement) {
  TempParlour p;
  TickingClock clock;
  auto db = store::Db::open(p.connectString(), clock);
  for (const char* card : {"R1", "R2", "R3", "R4"}) db->exec("insert into zy_cardset (fcardid) values (?)", {card});
  const QString sql = "select count(distinct getdate()) || ' ' || max(getdate()) from zy_cardset where fcardid <> ?";
  const QString first = db->value(sql, {""});
  const QString second = db->value(sql, {""});
  EXPECT_TRUE(first.startsWith("1 2026-12-15 1")) << first.toStdString();
  EXPECT_TRUE(second.startsWith("1 2026-12-15 1")) << second.toStdString();
  EXPECT_NE(first, second);
}

// The row forms are read by hand; whatever they read, the general parser reads the same.
TEST(DateTimeText, FixedFormsReadAsTheGeneralParserReadsThem) {
  struct Case {
    const char* text;
    bool fixed;
  } cases[] = {
      {"2026-12-05 08:01:09", true},
      {"2026-12-05T08:01:09", true},
      {"2026-12-05 08:01:09.250", true},
      {"2026-12-05 08:01", true},
      {"2026-12-05", true},
      {"2028-02-29 23:59:59", true},
      {"2026-02-30 00:00:00", false},
      {"2026-12-05 24:00:00", false},
      {"2026-12-05 08:60:00", false},
      {"2026/12/5 8:01:09", false},
      {"2026-12-05 8:01:09", false},
      {" 2026-12-05 08:01:09", false},
      {"2026-12-05 08:01:09.", false},
      {"2026-12-05 08:01:0", false},
      {"足疗", false},
      {"", false},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    QDate d;
    int s = 0;
    const bool fixed = store::parseRowDateTime(text, &d, &s);
    EXPECT_EQ(fixed, c.fixed) << c.text;
    if (fixed) {
      EXPECT_EQ(QDateTime(d, QTime::fromMSecsSinceStartOfDay(s * 1000)), store::parseDateTimeText(text)) << c.text;
    }
  }
  EXPECT_EQ(store::dateTimeText(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678))), "2026-01-02 03:04:05");
  EXPECT_EQ(store::isoDateTimeText(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))), "2026-01-02T03:04:05");
  EXPECT_EQ(store::dateTimeText(QDateTime()), "");
}

// The figure the statement-count bench prints: what SQL Server would be sent, units included.
TEST(Db, CountsTheStatementsSqlServerWouldReceive) {
  TempParlour p;
  store::Db& db = *p.db;
  const quint64 before = db.serverStatements();
  db.value("select count(*) from zy_room");
  EXPECT_EQ(db.serverStatements() - before, 1u);
  {
    store::Db::Transaction unit(db);  // begin
    db.exec("update zy_room set fstate = ?", {"空闲"});
    {
      store::Db::Transaction inner(db);  // save transaction; rolled back by name
      db.exec("update zy_room set fstate = ?", {"占用"});
    }
    unit.commit();
  }
  EXPECT_EQ(db.serverStatements() - before, 7u);
}
