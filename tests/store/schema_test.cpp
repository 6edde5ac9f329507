#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "store/demo_parlour.h"
#include "store/schema.h"
#include "tests/support/temp_parlour.h"

TEST(Schema, CreatingTwiceKeepsRowsAndAddsMissingColumns) {
  TempParlour p;
  Db& db = *p.db;
  db.exec("insert into sms_mess (fphone, fstate) values (?, ?)", {"13800000000", "等待发送"});
  EXPECT_EQ(db.value("select fcount from sms_mess"), "0");
  db.exec("create table zy_legacy_probe (x text)");
  db.exec("drop view Vzy_jsld");
  db.exec("drop table zy_yyxx");
  db.exec("create table zy_yyxx (fother text)");
  db.exec("insert into zy_yyxx (fother) values ('kept')");
  schema::create(db);
  schema::create(db);
  EXPECT_EQ(db.value("select count(*) from sms_mess"), "1");
  EXPECT_EQ(db.value("select fother from zy_yyxx"), "kept");
  EXPECT_TRUE(db.exists("select fygid from zy_yyxx"));
  EXPECT_EQ(db.value("select count(*) from Vzy_jsld"), "0");
}

TEST(Schema, EveryTableHasItsRowIdentityAndCountsMayBeEmpty) {
  TempParlour p;
  Db& db = *p.db;
  for (const schema::Table& t : schema::tables())
    EXPECT_EQ(db.value("select pk from pragma_table_info(?) where name = 'fid'", {t.name}), "1") << t.name;
  // A row with an empty count is stored (and never picked); a row without one counts from 0.
  db.exec("insert into sms_mess (fphone, fstate, fcount) values (?, ?, ?)", {"13800000000", "等待发送", QVariant()});
  db.exec("insert into sms_mess (fphone, fstate) values (?, ?)", {"13800000001", "等待发送"});
  EXPECT_EQ(db.rows("select fid, fcount from sms_mess order by fid"), (QList<Row>{{"1", ""}, {"2", "0"}}));
  const QString script = schema::sqlServerScript();
  EXPECT_TRUE(script.contains("if col_length(N'zy_sp', N'fid') is null\nalter table zy_sp add fid int identity(1,1);"));
  EXPECT_TRUE(script.contains("fcount int null default 0"));
}

TEST(Schema, OlderFileGetsRowIdentitiesAndKeepsItsRows) {
  QTemporaryDir dir;
  const QString file = dir.filePath("older.db");
  FixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(14, 0)));
  createSqliteFile(file);
  {
    auto db = Db::open("Provider=SQLite;Data Source=" + file, clock);
    // The layouts of an earlier set-up: no fid on goods, a count that refused to be empty.
    db->exec("create table zy_spxf (fspid text, fspname text, fjg text, fdeskonly text)");
    db->exec("insert into zy_spxf values ('G02', '可乐', '8', 'a'), ('G01', '矿泉水', '5', 'b')");
    db->exec("create index ix_spxf_old on zy_spxf (fspid)");
    db->exec("create table sms_mess (fid integer primary key autoincrement, fphone text, fstate text, "
             "fcount integer not null default 0)");
    db->exec("insert into sms_mess (fid, fphone, fstate, fcount) values (7, '13800000000', '已发送', 2)");
  }
  for (int run = 0; run < 2; ++run) {
    QProcess tool;
    tool.start(PARLOUR_DB, {"init", file});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
  }
  auto db = Db::open("Provider=SQLite;Data Source=" + file, clock);
  EXPECT_EQ(db->rows("select fid, fspid, fspname, fjg, fdeskonly, fxz from zy_spxf order by fid"),
            (QList<Row>{{"1", "G02", "可乐", "8", "a", ""}, {"2", "G01", "矿泉水", "5", "b", ""}}));
  EXPECT_EQ(db->value("select pk from pragma_table_info('zy_spxf') where name = 'fid'"), "1");
  EXPECT_EQ(db->rows("select fid, fphone, fstate, fcount from sms_mess"), (QList<Row>{{"7", "13800000000", "已发送", "2"}}));
  db->exec("insert into sms_mess (fphone, fstate, fcount) values (?, ?, ?)", {"13800000001", "等待发送", QVariant()});
  EXPECT_EQ(db->value("select fid from sms_mess where fphone = '13800000001'"), "8");
  EXPECT_EQ(db->value("select count(*) from sqlite_master where name like '%before_rebuild%'"), "0");
  EXPECT_EQ(db->value("select count(*) from Vzy_jsld"), "0");
}

TEST(Schema, BoardsListTechniciansPerSkillInBoardOrder) {
  TempParlour p;
  Db& db = *p.db;
  auto tech = [&](const char* id, const char* dept, const char* sdtime, const char* count, const char* jl, const char* xh) {
    db.exec("insert into zy_yg (fygid, fygname, fdept, fxb, fstate, fsdtime, flzcount, fjl, fxh) values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {id, QString("T") + id, dept, "女", "空闲", sdtime, count, jl, xh});
    db.exec("insert into zy_jssdtype (fygid, fksdtype) values (?, ?), (?, ?)", {id, "足疗", id, "推拿"});
  };
  tech("1", "技师", "2026-12-15 10:00:00", "3", "0", "9");
  tech("2", "技师", "2026-12-15 09:00:00", "1", "1", "10");
  tech("3", "技师", "2026-12-15 11:00:00", "2", "0", "2");
  tech("9", "服务部", "2026-12-15 08:00:00", "0", "0", "1");
  EXPECT_EQ(db.value("select count(*) from Vzy_jsld"), "6");
  EXPECT_EQ(db.rows("select fygid from Vzy_jsld where fksdtype = ? order by fsdtime", {"推拿"}), (QList<Row>{{"2"}, {"1"}, {"3"}}));
  EXPECT_EQ(db.rows("select fygid, flzs from Vzy_jsldcount where fksdtype = ? order by flzs, fxh", {"足疗"}),
            (QList<Row>{{"3", "2"}, {"2", "2"}, {"1", "3"}}));
}

TEST(Schema, JslzcountCountsTodaysRotationTurns) {
  TempParlour p;
  Db& db = *p.db;
  db.exec("insert into zy_yg (fygid, fdept, flzcount) values ('1', '技师', '7'), ('2', '技师', '7')");
  db.exec("insert into zy_xfclient (fygid, fld, fddtime) values ('1', '轮单', '2026-12-15 12:00:00'), "
          "('1', '点单', '2026-12-15 12:00:00'), ('1', '轮单', '2026-12-14 12:00:00')");
  db.exec("insert into zy_xfclienthis (fygid, fld, fddtime) values ('1', '轮单', '2026-12-15 09:00:00')");
  db.execProcedure("jslzcount");
  EXPECT_EQ(db.rows("select fygid, flzcount from zy_yg order by fygid"), (QList<Row>{{"1", "2"}, {"2", "0"}}));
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
  SystemClock clock;
  auto db = Db::open("Provider=SQLite;Data Source=" + file, clock);
  EXPECT_GE(db->value("select count(*) from Vzy_jsld where fksdtype = ? and fstate = ? and fxb = ?", {"足疗", "空闲", "女"}).toInt(), 10);
  EXPECT_EQ(db->value("select flzgz from zy_dm"), "大轮牌");
  EXPECT_EQ(db->value("select count(*) from zy_room where fip = '127.0.0.1'"), "30");
  // Running it again adds nothing.
  tool.start(PARLOUR_DB, {"init", file, "--demo"});
  ASSERT_TRUE(tool.waitForFinished(60000));
  EXPECT_EQ(db->value("select count(*) from zy_room"), "30");
}

TEST(Schema, SqlServerScriptHasEveryTable) {
  const QString script = schema::sqlServerScript();
  for (const schema::Table& t : schema::tables()) EXPECT_TRUE(script.contains(QString("create table ") + t.name)) << t.name;
  EXPECT_TRUE(script.contains("create or alter procedure jslzcount"));
  EXPECT_TRUE(script.contains("create or alter view Vzy_jsldcount"));
}
