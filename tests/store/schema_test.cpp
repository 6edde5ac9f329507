/*
 * Checks the database layout from three sides: the SQLite tables and views as created in place,
 * the parlour-db tool run as a separate process on a real file, and the text of the SQL Server
 * script. Tests built on TempParlour start with the schema already present; the tool tests prepare
 * a file in a temporary directory and then read it back through store::Db. Query results are
 * compared as text, so a number appears as "0" and an SQL null as an empty string. The script is
 * not executed here: its batches are matched against patterns and then compared with
 * store::schema::tables().
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "store/schema.h"
#include "tests/support/temp_parlour.h"
#include "tools/parlour-db/demo_parlour.h"

TEST(Schema, CreatingTwiceKeepsRowsAndAddsMissingColumns) {
  TempParlour p;
  store::Db& db = *p.db;
  db.exec("insert into sms_mess (fphone, fstate) values (?, ?)", {"13800000000", "等待发送"});
  // The insert left fcount out, so this 0 comes from the column's default.
  EXPECT_EQ(db.value("select fcount from sms_mess"), "0");
  db.exec("create table zy_legacy_probe (x text)");
  db.exec("drop view Vzy_jsld");
  db.exec("drop table zy_yyxx");
  // The table comes back with a single column, so create() meets a table that exists but lacks
  // fygid. Creating tables only when they are missing would not be enough to pass.
  db.exec("create table zy_yyxx (fother text)");
  db.exec("insert into zy_yyxx (fother) values ('kept')");
  store::schema::create(db);
  // The second call meets a complete schema and must neither fail nor touch the rows.
  store::schema::create(db);
  EXPECT_EQ(db.value("select count(*) from sms_mess"), "1");
  EXPECT_EQ(db.value("select fother from zy_yyxx"), "kept");
  // The query fails unless fygid was added, and the kept row gives it something to return.
  EXPECT_TRUE(db.exists("select fygid from zy_yyxx"));
  EXPECT_EQ(db.value("select count(*) from Vzy_jsld"), "0");
}

TEST(Schema, EveryTableHasItsRowIdentityAndCountsMayBeEmpty) {
  TempParlour p;
  store::Db& db = *p.db;
  // SQLite's pk column gives a column's 1-based place in the primary key and 0 outside it, so "1"
  // means fid leads the key.
  for (const store::schema::Table& t : store::schema::tables())
    EXPECT_EQ(db.value("select pk from pragma_table_info(?) where name = 'fid'", {t.name}), "1") << t.name;
  // A row with an empty count is stored (and never picked); a row without one counts from 0.
  db.exec("insert into sms_mess (fphone, fstate, fcount) values (?, ?, ?)", {"13800000000", "等待发送", QVariant()});
  db.exec("insert into sms_mess (fphone, fstate) values (?, ?)", {"13800000001", "等待发送"});
  EXPECT_EQ(db.rows("select fid, fcount from sms_mess order by fid"), (QList<store::Row>{{"1", ""}, {"2", "0"}}));
  const QString script = store::schema::sqlServerScript();
  EXPECT_TRUE(script.contains("if col_length(N'zy_sp', N'fid') is null and "));
  // SQL Server numbers the existing rows when an identity column is added, so not null needs no
  // other default here.
  EXPECT_TRUE(script.contains("alter table zy_sp add fid int identity(1,1) not null;"));
  // The default applies only when an insert omits the column; an explicit null stays null,
  // matching the two SQLite rows above.
  EXPECT_TRUE(script.contains("fcount int null default 0"));
}

TEST(Schema, OlderFileGetsRowIdentitiesAndKeepsItsRows) {
  QTemporaryDir dir;
  const QString file = dir.filePath("older.db");
  store::FixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(14, 0)));
  store::createSqliteFile(file);
  {
    // The inner scope closes this connection before the tool process opens the same file.
    auto db = store::Db::open("Provider=SQLite;Data Source=" + file, clock);
    // The layouts of an earlier set-up: no fid on goods, a count that refused to be empty.
    db->exec("create table zy_spxf (fspid text, fspname text, fjg text, fdeskonly text)");
    // G02 goes in before G01, so numbering by insertion order (G02 gets fid 1) can be told apart
    // from numbering by fspid.
    db->exec("insert into zy_spxf values ('G02', '可乐', '8', 'a'), ('G01', '矿泉水', '5', 'b')");
    db->exec("create index ix_spxf_old on zy_spxf (fspid)");
    db->exec(
        "create table sms_mess (fid integer primary key autoincrement, fphone text, fstate text, "
        "fcount integer not null default 0)");
    // An explicit fid of 7 shows whether existing identities survive: renumbering would turn it
    // into 1.
    db->exec("insert into sms_mess (fid, fphone, fstate, fcount) values (7, '13800000000', '已发送', 2)");
  }
  // The first run converts the old layouts; the second must accept its own result and change
  // nothing.
  for (int run = 0; run < 2; ++run) {
    QProcess tool;
    tool.start(PARLOUR_DB, {"init", file});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
  }
  auto db = store::Db::open("Provider=SQLite;Data Source=" + file, clock);
  // fxz was not in the old layout and reads as empty, while the four old columns keep their values
  // under their own names.
  EXPECT_EQ(db->rows("select fid, fspid, fspname, fjg, fdeskonly, fxz from zy_spxf order by fid"),
            (QList<store::Row>{{"1", "G02", "可乐", "8", "a", ""}, {"2", "G01", "矿泉水", "5", "b", ""}}));
  EXPECT_EQ(db->value("select pk from pragma_table_info('zy_spxf') where name = 'fid'"), "1");
  EXPECT_EQ(db->rows("select fid, fphone, fstate, fcount from sms_mess"),
            (QList<store::Row>{{"7", "13800000000", "已发送", "2"}}));
  db->exec("insert into sms_mess (fphone, fstate, fcount) values (?, ?, ?)", {"13800000001", "等待发送", QVariant()});
  // Numbering continues after the highest kept identity: 7 is taken, so the next is 8. The insert
  // itself shows that fcount now accepts null.
  EXPECT_EQ(db->value("select fid from sms_mess where fphone = '13800000001'"), "8");
  // sqlite_master lists tables, indexes and views alike, so a leftover of any of these kinds under
  // that name would be counted.
  EXPECT_EQ(db->value("select count(*) from sqlite_master where name like '%before_rebuild%'"), "0");
  EXPECT_EQ(db->value("select count(*) from Vzy_jsld"), "0");
}

TEST(Schema, BoardsListTechniciansPerSkillInBoardOrder) {
  TempParlour p;
  store::Db& db = *p.db;
  auto tech = [&](const char* id, const char* dept, const char* sdtime, const char* count, const char* jl,
                  const char* xh) {
    db.exec(
        "insert into zy_yg (fygid, fygname, fdept, fxb, fstate, fsdtime, flzcount, fjl, fxh) values (?, ?, ?, ?, ?, ?, "
        "?, ?, ?)",
        {id, QString("T") + id, dept, "女", "空闲", sdtime, count, jl, xh});
    // Each person gets two skills, hence two rows in the board view.
    db.exec("insert into zy_jssdtype (fygid, fksdtype) values (?, ?), (?, ?)", {id, "足疗", id, "推拿"});
  };
  tech("1", "技师", "2026-12-15 10:00:00", "3", "0", "9");
  tech("2", "技师", "2026-12-15 09:00:00", "1", "1", "10");
  tech("3", "技师", "2026-12-15 11:00:00", "2", "0", "2");
  // This one has the earliest time, no turns and the lowest fxh, so it would head both lists if
  // the views did not leave out other departments.
  tech("9", "服务部", "2026-12-15 08:00:00", "0", "0", "1");
  // Three technicians times two skills; the fourth person adds none.
  EXPECT_EQ(db.value("select count(*) from Vzy_jsld"), "6");
  EXPECT_EQ(db.rows("select fygid from Vzy_jsld where fksdtype = ? order by fsdtime", {"推拿"}),
            (QList<store::Row>{{"2"}, {"1"}, {"3"}}));
  // flzs is flzcount plus fjl: 3+0=3 for "1", 1+1=2 for "2", 2+0=2 for "3". The tie at 2 is
  // settled by fxh as a number, 2 before 10; compared as text, "10" would come first.
  EXPECT_EQ(db.rows("select fygid, flzs from Vzy_jsldcount where fksdtype = ? order by flzs, fxh", {"足疗"}),
            (QList<store::Row>{{"3", "2"}, {"2", "2"}, {"1", "3"}}));
}

// Counters some other program wrote as loose text rank by the dialect's number rule, as the
// SQL Server view ranks them: only a plain whole number counts.
TEST(Schema, JsldcountReadsTextCountersByTheNumberRule) {
  TempParlour p;
  store::Db& db = *p.db;
  // Three text inputs, then the expected numbers. Spaces and a plus sign are accepted: " 3" and
  // "+1" give 4. "3人", "12abc" and "1.5" count as 0, where SQLite's own integer cast would take
  // the leading digits. A full-width digit and an empty text are 0 as well.
  const struct {
    const char *id, *count, *jl, *xh;
    int flzs, fxh;
  } techs[] = {{"1", " 3", "+1", "2 ", 4, 2}, {"2", "3人", "12abc", "1.5", 0, 0}, {"3", "２", "", "10", 0, 10}};
  for (const auto& t : techs) {
    db.exec("insert into zy_yg (fygid, fdept, flzcount, fjl, fxh) values (?, '技师', ?, ?, ?)",
            {t.id, t.count, t.jl, t.xh});
    db.exec("insert into zy_jssdtype (fygid, fksdtype) values (?, '足疗')", {t.id});
  }
  for (const auto& t : techs)
    EXPECT_EQ(db.rows("select flzs, fxh from Vzy_jsldcount where fygid = ?", {t.id}),
              (QList<store::Row>{{QString::number(t.flzs), QString::number(t.fxh)}}))
        << t.id;
}

TEST(Schema, JslzcountCountsTodaysRotationTurns) {
  TempParlour p;
  store::Db& db = *p.db;
  // Both start from a stale 7, so the procedure has to overwrite the counter, not add to it.
  db.exec("insert into zy_yg (fygid, fdept, flzcount) values ('1', '技师', '7'), ('2', '技师', '7')");
  db.exec(
      "insert into zy_xfclient (fygid, fld, fddtime) values ('1', '轮单', '2026-12-15 12:00:00'), "
      "('1', '点单', '2026-12-15 12:00:00'), ('1', '轮单', '2026-12-14 12:00:00')");
  db.exec("insert into zy_xfclienthis (fygid, fld, fddtime) values ('1', '轮单', '2026-12-15 09:00:00')");
  db.execProcedure("jslzcount");
  // For "1", one 轮单 row of 15 December in zy_xfclient and one in zy_xfclienthis make 2; the 点单 row
  // and the row of the 14th do not count. "2" has no rows and must drop to 0, not keep its 7.
  EXPECT_EQ(db.rows("select fygid, flzcount from zy_yg order by fygid"), (QList<store::Row>{{"1", "2"}, {"2", "0"}}));
}

TEST(Schema, DemoParlourOffersIdleTechniciansForAnItem) {
  QTemporaryDir dir;
  const QString file = dir.filePath("demo.db");
  QProcess tool;
  tool.start(PARLOUR_DB, {"init", file, "--demo"});
  ASSERT_TRUE(tool.waitForFinished(60000));
  ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
  EXPECT_TRUE(tool.readAllStandardOutput().contains("rooms: 30"));
  // Member card passwords inside: nobody but the owner and the group reads it.
  EXPECT_EQ(QFile::permissions(file) & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther | QFile::WriteGroup),
            QFileDevice::Permissions());
  store::SystemClock clock;
  auto db = store::Db::open("Provider=SQLite;Data Source=" + file, clock);
  EXPECT_GE(
      db->value("select count(*) from Vzy_jsld where fksdtype = ? and fstate = ? and fxb = ?", {"足疗", "空闲", "女"})
          .toInt(),
      10);
  EXPECT_EQ(db->value("select flzgz from zy_dm"), "大轮牌");
  // The total and the count by address are both 30, so every demo room carries the loopback
  // address.
  EXPECT_EQ(db->value("select count(*) from zy_room where fip = '127.0.0.1'"), "30");
  // Running it again adds nothing.
  tool.start(PARLOUR_DB, {"init", file, "--demo"});
  ASSERT_TRUE(tool.waitForFinished(60000));
  EXPECT_EQ(db->value("select count(*) from zy_room"), "30");
}

// Every batch of the SQL Server script makes one object only when it is missing, so the script run
// again, or on the front desk's database that already has the views and the procedure, changes
// nothing. Replacing those is a separate option that alters them (keeping their permissions).
TEST(Schema, SqlServerScriptMakesOnlyWhatIsMissing) {
  // Each pattern captures the name in the guard and again in the statement, so the loop can check
  // that the guard tests the very object being made. The leading ^ requires the guard to open the
  // batch.
  const QRegularExpression table(R"(^if object_id\(N'(\w+)'\) is null\ncreate table (\w+) \()");
  const QRegularExpression column(
      R"(^if col_length\(N'(\w+)', N'(\w+)'\) is null and objectproperty\(object_id\(N'(\w+)'\), N'IsUserTable'\) = 1.*\n  alter table (\w+) add (\w+) [^\n]*;$)");
  const QRegularExpression index(
      R"(^if not exists \(select 1 from sys\.indexes where name = N'(\w+)' and object_id = object_id\(N'(\w+)'\)\)\n  create index (\w+) on (\w+) \([^\n]*\);$)");
  // A column an older script made too narrow for what the programs write is widened.
  const QRegularExpression widen(
      R"(^if exists \(select 1 from sys\.columns where object_id = object_id\(N'(\w+)'\) and name = N'(\w+)' and max_length <> -1\)\n  alter table (\w+) alter column (\w+) nvarchar\(max\) null;$)");
  // SQL Server wants create view and create procedure first in their batch, so behind an if they
  // have to run as dynamic SQL.
  const QRegularExpression module(
      R"(^if object_id\(N'(\w+)'\) is null\n  exec sp_executesql N'create (view|procedure) (\w+) as\n)");
  for (bool replace : {false, true}) {
    const QString script = store::schema::sqlServerScript({replace});
    QStringList tables, columns, indexes, modules, widened;
    // Leading comment lines are cut off each batch first, because the patterns expect the guard at
    // the very start.
    for (QString batch : script.split("\ngo\n", Qt::SkipEmptyParts)) {
      while (batch.startsWith("--")) batch = batch.mid(batch.indexOf('\n') + 1);
      if (batch.trimmed().isEmpty()) continue;
      // Words that remove or rewrite data are banned from every batch except the one that creates
      // jslzcount.
      EXPECT_FALSE(batch.contains(QRegularExpression(R"(\b(drop|truncate|delete|update)\s)",
                                                     QRegularExpression::CaseInsensitiveOption)) &&
                   !batch.contains("exec sp_executesql N'create procedure jslzcount"))
          << qPrintable(batch);
      if (auto m = table.match(batch); m.hasMatch()) {
        EXPECT_EQ(m.captured(1), m.captured(2));
        // A second create in the batch would depend on the first object's guard.
        EXPECT_EQ(batch.count("create "), 1) << qPrintable(batch);
        tables << m.captured(1);
      } else if (auto m = column.match(batch); m.hasMatch()) {
        EXPECT_EQ(m.captured(1), m.captured(3));
        EXPECT_EQ(m.captured(1), m.captured(4));
        EXPECT_EQ(m.captured(2), m.captured(5));
        columns << m.captured(1) + "." + m.captured(2);
      } else if (auto m = index.match(batch); m.hasMatch()) {
        EXPECT_EQ(m.captured(1), m.captured(3));
        EXPECT_EQ(m.captured(2), m.captured(4));
        indexes << m.captured(1);
      } else if (auto m = widen.match(batch); m.hasMatch()) {
        EXPECT_EQ(m.captured(1), m.captured(3));
        EXPECT_EQ(m.captured(2), m.captured(4));
        widened << m.captured(1) + "." + m.captured(2);
      } else if (auto m = module.match(batch); m.hasMatch()) {
        EXPECT_EQ(m.captured(1), m.captured(3));
        // With replace on, the guard gains an else branch that alters the same kind and name; with
        // it off, no else may appear.
        const QString alter =
            QString("\nelse\n  exec sp_executesql N'alter %1 %2 as\n").arg(m.captured(2), m.captured(1));
        EXPECT_EQ(batch.contains(alter), replace) << qPrintable(batch);
        EXPECT_EQ(batch.count("\nelse\n"), replace ? 1 : 0) << qPrintable(batch);
        modules << m.captured(1);
      } else {
        // A batch that fits none of the five shapes fails here, so a new kind of statement needs a
        // pattern of its own above.
        ADD_FAILURE() << "unguarded batch:\n" << qPrintable(batch);
      }
    }
    int columnCount = 0;
    for (const store::schema::Table& t : store::schema::tables()) {
      EXPECT_EQ(tables.count(t.name), 1) << t.name;
      for (const store::schema::Column& c : t.columns)
        EXPECT_EQ(columns.count(QString(t.name) + "." + c.name), 1) << t.name << "." << c.name;
      columnCount += int(t.columns.size());
    }
    // Each declared column was found exactly once, so equal totals rule out columns the table list
    // does not know.
    EXPECT_EQ(columns.size(), columnCount);
    // Comparing whole lists also fixes the order in which the script makes them.
    EXPECT_EQ(modules, (QStringList{"Vzy_jsld", "Vzy_jsldcount", "jslzcount"}));
    // A whole datagram fits the exchange record's request; the replay index keys on its digest.
    EXPECT_EQ(widened, (QStringList{"zy_cmdata.fjscode", "zy_cmdata.ffscode"}));
    EXPECT_TRUE(script.contains(
        "  fjscode nvarchar(max) null,\n  fjsdigest nvarchar(200) null,\n  ffscode nvarchar(max) null,"));
    // SQL Server does not take an nvarchar(max) column as an index key, so fjscode itself could
    // not stand here.
    EXPECT_TRUE(script.contains("create index ix_cmdata_request on zy_cmdata (fip, fjsdigest, fdatetime);"));
    EXPECT_FALSE(indexes.isEmpty());
    // Older SQL Server releases know neither create or alter nor try_cast.
    EXPECT_FALSE(script.contains("create or alter"));
    EXPECT_FALSE(script.contains("try_cast"));
  }
}

// The tool's output opens as UTF-8 in the Windows tools: a byte-order mark, then the script.
TEST(Schema, SqlServerScriptToolWritesUtf8WithByteOrderMark) {
  QProcess tool;
  tool.start(PARLOUR_DB, {"sqlserver-script"});
  ASSERT_TRUE(tool.waitForFinished(60000));
  ASSERT_EQ(tool.exitCode(), 0);
  const QByteArray out = tool.readAllStandardOutput();
  ASSERT_TRUE(out.startsWith("\xEF\xBB\xBF"));
  // mid(3) skips the three bytes of the mark; trimming both sides leaves line ends at the edges
  // out of the comparison.
  EXPECT_EQ(QString::fromUtf8(out.mid(3)).trimmed(), store::schema::sqlServerScript().trimmed());
  // The quotes are doubled because the text sits inside the N'...' literal handed to
  // sp_executesql.
  EXPECT_TRUE(out.contains(QString("N''技师''").toUtf8()));
  tool.start(PARLOUR_DB, {"sqlserver-script", "--replace-views"});
  ASSERT_TRUE(tool.waitForFinished(60000));
  EXPECT_TRUE(tool.readAllStandardOutput().contains("exec sp_executesql N'alter view Vzy_jsld as"));
}
