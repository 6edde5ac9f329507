#include <gtest/gtest.h>

#include <QProcess>

#include "common/log.h"
#include "common/tick_timer.h"
#include "gateway/core/reply.h"
#include "store/gbk.h"
#include "tests/support/gateway_harness.h"

namespace {

const QByteArray kOpen = "101#0#02#0#P0001#R0001#2#";

// What an opening of room 101 writes, read back whole.
QList<QList<store::Row>> openingRows(TempParlour& p) {
  QList<QList<store::Row>> out;
  for (const char* sql : {"select fmaxxfdid from zy_maxxfd", "select * from zy_xfmain", "select * from zy_xfdroombed",
                          "select fh, fstate from zy_room order by fh", "select * from zy_hjs",
                          "select froomname, fshuiname, ftext from zy_jshuiyy"})
    out << p.db->rows(QString::fromUtf8(sql));
  return out;
}

gateway::GatewaySettings announcing() {
  gateway::GatewaySettings s;
  s.announceOpenings = true;  // the opening also writes its announcement, the last write
  return s;
}

}  // namespace

// A statement failing midway through a command: none of its rows stay, the terminal gets the
// command's error reply, and once the fault is gone the same request opens the room.
TEST(AllOrNothing, FailingStatementMidwayLeavesNoRowOfTheCommand) {
  const struct {
    const char* name;
    const char* trigger;
  } cases[] = {
      {"the room's state", "before update on zy_room"},
      {"the bill's room link", "before insert on zy_xfdroombed"},
      {"the announcement, the last write", "before insert on zy_jshuiyy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempParlour p(true);
    GatewayHarness h(p, announcing());
    p.db->exec(QStringLiteral("insert into zy_hjs (froomname, fygid) values ('足疗101', '3')"));
    p.db->exec(QStringLiteral("create trigger fault ") + QString::fromUtf8(c.trigger) +
               QStringLiteral(" begin select raise(abort, 'injected fault'); end"));
    const QList<QList<store::Row>> before = openingRows(p);

    EXPECT_EQ(h.send(kOpen), gateway::frameReply(kOpen, gateway::info(QStringLiteral("０２号错误"))));
    EXPECT_EQ(openingRows(p), before);
    EXPECT_EQ(p.db->rows(QStringLiteral("select fjscode, fstate from zy_cmdata")),
              (QList<store::Row>{{QString::fromLatin1(kOpen), QStringLiteral("发送成功")}}))
        << "the error reply is recorded as before";

    p.db->exec(QStringLiteral("drop trigger fault"));
    p.clock.advanceSeconds(180);  // past the replay window of the error reply
    EXPECT_EQ(h.send(kOpen), gateway::frameReply(kOpen, gateway::accepted(QStringLiteral("开房成功"))));
    EXPECT_EQ(p.db->value(QStringLiteral("select fmaxxfdid from zy_maxxfd")), QStringLiteral("100001"));
    EXPECT_EQ(p.db->value(QStringLiteral("select count(*) from zy_jshuiyy")), QStringLiteral("1"));
  }
}

// Another program holds the write lock: each datagram waits its bounded time once, is answered
// as a failure on the console and written nowhere; the queue behind it keeps moving, and once
// the lock is gone the gateway answers as before.
TEST(AllOrNothing, LockHeldByAnotherProgramFailsEachDatagramOnceAndWritesNothing) {
  TempParlour p(true);
  GatewayHarness h(p);
  p.db->setLockWait(200);
  QProcess holder;
  holder.start(QStringLiteral("sqlite3"), {p.path(QStringLiteral("parlour.db"))});
  ASSERT_TRUE(holder.waitForStarted());
  holder.write("pragma busy_timeout = 5000;\nbegin immediate;\nselect 'locked';\n");
  QByteArray said;
  while (!said.contains("locked") && holder.waitForReadyRead(5000)) said += holder.readAllStandardOutput();
  ASSERT_TRUE(said.contains("locked")) << holder.readAllStandardError().toStdString();

  const int datagrams = 5;
  for (int i = 0; i < datagrams; ++i) {
    SCOPED_TRACE(i);
    h.console.clear();
    const QByteArray request = "101#0#12#0#" + QByteArray::number(i) + "#";
    EXPECT_EQ(h.send(request, 3000), QByteArray());
    EXPECT_EQ(h.console.lines().value(1), QStringLiteral("接收：") + QString::fromLatin1(request) +
                                              QStringLiteral("-----发送：-----发送失败-----") + h.ctx.nowText());
    EXPECT_EQ(h.console.lineCount(), 2);
  }
  holder.write("rollback;\n.quit\n");
  holder.closeWriteChannel();
  ASSERT_TRUE(holder.waitForFinished(5000));
  EXPECT_EQ(p.db->value(QStringLiteral("select count(*) from zy_cmdata")), QStringLiteral("0"));

  const QByteArray request = "101#0#12#0#after#";
  EXPECT_EQ(h.send(request), gateway::frameReply(request, gateway::info(QStringLiteral("场内预约技师请直接下单"))));
  EXPECT_EQ(p.db->value(QStringLiteral("select count(*) from zy_cmdata")), QStringLiteral("1"));
}

// The timer idiom and the datagram handler start every step on a clean slate: a transaction a
// step left open is rolled back, not carried into the next one.
TEST(AllOrNothing, TransactionLeftOpenIsRolledBackBeforeTheNextDatagram) {
  TempParlour p(true);
  GatewayHarness h(p);
  p.db->exec(QStringLiteral("begin"));
  p.db->exec(QStringLiteral("insert into zy_hjs (froomname, fygid) values ('足疗101', '9')"));
  ASSERT_TRUE(p.db->inTransaction());
  const QByteArray request = "101#0#12#0#";
  EXPECT_EQ(h.send(request), gateway::frameReply(request, gateway::info(QStringLiteral("场内预约技师请直接下单"))));
  EXPECT_FALSE(p.db->inTransaction());
  EXPECT_EQ(p.db->value(QStringLiteral("select count(*) from zy_hjs")), QStringLiteral("0"));
  EXPECT_EQ(p.db->value(QStringLiteral("select count(*) from zy_cmdata")), QStringLiteral("1"));
}

// SQL Server takes its locks inside the command: a lock time-out, a deadlock or the statement wait
// running out arrives in the middle of one. (The command below throws what the store makes of the
// server's answer; the store's side is proven against the TDS stand-in in the store tests.) The unit
// fails as a busy database does: rolled back, nothing recorded, shown as failed, no reply, so the
// terminal's repeat runs it afresh; a deadlock victim runs once more first.
TEST(AllOrNothing, CommandLostToTheServersLocksFailsWholeAndUnrecorded) {
  using Cause = store::DbError::Cause;
  const struct {
    const char* name;
    QList<Cause> failures;  // what each run of the command meets after its write, in turn
    bool answered;
    const char* recorded;  // the exchange record's state, "" for none
    int runs;
  } cases[] = {
      {"a lock time-out (1222)", {Cause::LockedOut}, false, "", 1},
      {"the statement wait running out", {Cause::ServerTooSlow}, false, "", 1},
      {"a deadlock victim, then through", {Cause::DeadlockVictim}, true, "发送成功", 2},
      {"a deadlock victim twice", {Cause::DeadlockVictim, Cause::DeadlockVictim}, false, "", 2},
      {"any other failure: the command's error reply, as before", {Cause::Other}, true, "发送成功", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempParlour p(true);
    int runs = 0;
    const gateway::CommandTable table = {
        {.code = QStringLiteral("88"), .run = [&](gateway::Context& ctx, const gateway::Request&) {
           ctx.db.exec(QStringLiteral("insert into zy_hjs (froomname, fygid) values ('足疗101', ?)"),
                       {QString::number(++runs)});
           if (runs <= c.failures.size()) throw store::DbError(QStringLiteral("from the server"), c.failures[runs - 1]);
           return gateway::info(QStringLiteral("完成"));
         }}};
    GatewayHarness h(p, {}, table);
    const QByteArray request = "101#0#88#0#";
    const QByteArray reply = h.send(request, 1000);
    EXPECT_EQ(runs, c.runs);
    EXPECT_EQ(!reply.isEmpty(), c.answered) << reply.toStdString();
    EXPECT_EQ(p.db->value(QStringLiteral("select fstate from zy_cmdata")), QString::fromUtf8(c.recorded));
    const bool wrote = QString::fromUtf8(c.recorded) == QStringLiteral("发送成功") && c.failures.last() != Cause::Other;
    EXPECT_EQ(p.db->value(QStringLiteral("select count(*) from zy_hjs")),
              wrote ? QStringLiteral("1") : QStringLiteral("0"));
    if (!c.answered)
      EXPECT_TRUE(h.console.lines().join('\n').contains(QStringLiteral("-----发送失败-----")))
          << h.console.lines().join('\n').toStdString();
  }
}

// A tick whose work was a deadlock victim runs once more at once; other failures end the tick.
TEST(AllOrNothing, TickLostAsDeadlockVictimRunsOnceMore) {
  using Cause = store::DbError::Cause;
  const struct {
    QList<Cause> failures;
    int runs;
  } cases[] = {{{Cause::DeadlockVictim}, 2},
               {{Cause::DeadlockVictim, Cause::DeadlockVictim}, 2},
               {{Cause::LockedOut}, 1},
               {{}, 1}};
  ensureTestApplication();
  for (const auto& c : cases) {
    int runs = 0;
    common::TickTimer timer(10000, lcRoomlink);
    timer.setBody([&] {
      ++runs;
      if (runs <= c.failures.size()) throw store::DbError(QStringLiteral("from the server"), c.failures[runs - 1]);
    });
    timer.tick();
    EXPECT_EQ(runs, c.runs);
  }
}
