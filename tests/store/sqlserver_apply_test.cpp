// parlour-db sqlserver-apply: the SQL Server script, batch by batch, through the programs' own
// connection (Qt's ODBC driver, unixODBC, FreeTDS) to a server, here the TDS stand-in.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "store/config.h"
#include "store/schema.h"
#include "tests/support/tds_standin.h"
#include "tests/support/temp_parlour.h"
#include "tools/parlour-db/sqlserver_apply.h"

using testsupport::TdsAnswer;
using testsupport::TdsRequest;
using testsupport::TdsStandIn;

// The SQL Server script splits as sqlcmd splits it: at lines holding only "go", comment-only
// batches dropped, the byte-order mark and CRLF line ends read past.
TEST(SqlServerApply, ScriptSplitsIntoItsBatches) {
  const struct {
    const char* name;
    QString script;
    QStringList batches;
  } cases[] = {
      {"two batches",
       "create table a (x int)\ngo\ncreate table b (y int)\ngo\n",
       {"create table a (x int)", "create table b (y int)"}},
      {"mark, CRLF, GO in capitals",
       QStringLiteral("\uFEFF-- head\r\nselect 1\r\n GO \r\nselect 2\r\n"),
       {"-- head\nselect 1", "select 2"}},
      {"comment-only batch", "-- only a comment\ngo\nselect 3\ngo", {"select 3"}},
      {"go inside a line stays", "select 'go'\nselect 1 -- go\ngo", {"select 'go'\nselect 1 -- go"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scriptBatches(c.script), c.batches);
  }
}

TEST(SqlServerApply, RefusesASqliteConnection) {
  TempParlour p;
  QFile ini(p.path("connect.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[connect]\nconnectstring=" + p.connectString().toUtf8() + "\n");
  ini.close();
  QProcess apply;
  apply.start(PARLOUR_DB, {"sqlserver-apply", "--config", ini.fileName()});
  ASSERT_TRUE(apply.waitForFinished(20000));
  EXPECT_EQ(apply.exitCode(), 1);
  EXPECT_TRUE(apply.readAllStandardError().contains("parlour-db init")) << "a SQLite file is set up another way";
}

// Every batch of the script reaches the server as it is written, as a plain batch (a prepared or
// dynamic call would run a script's "create procedure" or "set" in a scope of its own), in order;
// a batch the server refuses ends the run there, named with the server's reason, and nothing of
// the script follows it.
TEST(SqlServerApply, RunsEachBatchInOrderAndStopsAtTheFirstTheServerRefuses) {
  const QStringList batches = scriptBatches(store::schema::sqlServerScript());
  ASSERT_GT(batches.size(), 3);
  const qsizetype middle = batches.size() / 2;
  const struct {
    const char* name;
    qsizetype refused;  // 1-based number of the batch the server refuses; 0: none
  } cases[] = {
      {"the whole script", 0},
      {"the first batch refused", 1},
      {"a middle batch refused", middle},
      {"the last batch refused", batches.size()},
  };
  const QString reason = QStringLiteral("There is already an object named 'zy_dm' in the database.");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString refusedBatch = c.refused > 0 ? batches[c.refused - 1] : QString();
    TdsStandIn server(TdsStandIn::Collation::ChinesePrc, [&](const TdsRequest& r) {
      return c.refused > 0 && r.sql == refusedBatch ? TdsAnswer::failure(2714, reason) : TdsAnswer::counted(0);
    });
    QTemporaryDir dir;
    store::IniFile ini(dir.filePath("connect.ini"));
    ini.write("connectstring", server.connectString());
    QProcess apply;
    apply.start(PARLOUR_DB, {"sqlserver-apply", "--config", ini.path()});
    ASSERT_TRUE(apply.waitForFinished(120000));
    const QString out = QString::fromUtf8(apply.readAllStandardOutput());
    const QString err = QString::fromUtf8(apply.readAllStandardError());

    // What the server received of the script, from its first batch on.
    const QList<TdsRequest> all = server.requests();
    qsizetype first = -1;
    for (qsizetype i = 0; i < all.size() && first < 0; ++i)
      if (all[i].sql == batches[0]) first = i;
    ASSERT_GE(first, 0) << "the script's first batch never arrived (exit " << apply.exitCode() << ", " << all.size()
                        << " requests)\n"
                        << err.toStdString() << (all.isEmpty() ? "" : all.last().sql.left(200).toStdString());
    const qsizetype expected = c.refused > 0 ? c.refused : batches.size();
    ASSERT_EQ(all.size() - first, expected) << "the server got more or less than the script up to the refusal";
    for (qsizetype i = 0; i < expected; ++i) {
      const TdsRequest& r = all[first + i];
      ASSERT_EQ(r.sql, batches[i]) << "batch " << i + 1 << " out of order or changed";
      ASSERT_EQ(r.kind, TdsRequest::Kind::Batch) << "batch " << i + 1 << " arrived as " << r.procedure.toStdString();
    }

    if (c.refused == 0) {
      EXPECT_EQ(apply.exitCode(), 0) << err.toStdString();
      EXPECT_TRUE(out.contains(QStringLiteral("%1 batches applied").arg(batches.size()))) << out.toStdString();
    } else {
      EXPECT_NE(apply.exitCode(), 0);
      EXPECT_TRUE(err.contains(QStringLiteral("batch %1 of %2 failed").arg(c.refused).arg(batches.size())))
          << err.toStdString();
      EXPECT_TRUE(err.contains(reason)) << err.toStdString();
      EXPECT_TRUE(err.contains(refusedBatch)) << "the refused batch is shown whole\n" << err.toStdString();
      EXPECT_FALSE(out.contains("batches applied")) << out.toStdString();
    }
  }
}
