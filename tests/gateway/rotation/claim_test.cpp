#include <utility>

#include "gateway/core/dispatcher.h"
#include "gateway/rotation/claim.h"
#include "gateway/rotation/scheduler.h"
#include "tests/gateway/rotation/rotation_fixture.h"

namespace {

// The front desk, on a connection of its own, gives technician 3 a room of its own between the
// moment the gateway read him as free and the moment it takes him. The commands run here without
// the datagram's transaction, as on SQL Server under read-committed isolation, where reading him
// holds no lock; on SQLite the datagram's "begin immediate" keeps the front desk out anyway.
class ClaimTest : public RotationTest {
 protected:
  ClaimTest() {
    openBill(QStringLiteral("足疗101"), QStringLiteral("B101"));
    openBill(QStringLiteral("足疗102"), QStringLiteral("B102"));
    at(QStringLiteral("2026-12-15 14:00:00"));
    tech({.id = "3", .sex = female(), .sdtime = "2026-12-15 07:00:00"});
    tech({.id = "5", .sex = female(), .sdtime = "2026-12-15 08:00:00"});
    tech({.id = "7", .sex = female(), .state = "占用", .sdtime = "2026-12-15 06:00:00"});
    frontDesk = store::Db::open(p.connectString(), p.clock);
    gateway::setBeforeClaimHook([this] {
      if (std::exchange(frontDeskWrote, true)) return;
      frontDesk->exec(QStringLiteral("update zy_yg set fstate = '占用' where fygid = '3'"));
      frontDesk->exec(
          QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fspname, fld, fsdstate, fddtime) "
                         "values ('B102', '足疗102', '3', '足疗', '点单', '等待上点', '2026-12-15 13:59:00')"));
    });
  }
  ~ClaimTest() override { gateway::setBeforeClaimHook({}); }

  QString run(const QString& request) {
    return gateway::dispatch(ctx, gateway::Request::parse(store::gbk::encode(request)), gateway::commandTable());
  }

  std::unique_ptr<store::Db> frontDesk;
  bool frontDeskWrote = false;
  gateway::Context ctx{*p.db, p.clock, settings, console};
};

}  // namespace

TEST_F(ClaimTest, ATechnicianTakenInBetweenIsNeverGivenASecondRoom) {
  const struct {
    const char* what;
    std::function<QString()> act;
    QString reply;
    QList<store::Row> room101;  // fygid of the lines of 足疗101 with a technician
  } cases[] = {
      {"rotation request",
       [&] { return run(QStringLiteral("101#0#04#0#P0001#1#0#001#")); },
       gateway::accepted(QStringLiteral("已轮出女１人，男０人")),
       {{"5"}}},
      {"technician change",
       [&] {
         exec(QStringLiteral(
             "insert into zy_xfclient (fxfdid, froomname, fygid, fspid, fspname, fld, fsdstate, fddtime) "
             "values ('B101', '足疗101', '7', '001', '足疗', '轮单', '等待上点', '2026-12-15 13:00:00')"));
         return run(QStringLiteral("101#0#10#0#J7#"));
       },
       gateway::accepted(QStringLiteral("换技师成功")),
       {{"5"}}},
      {"named call",
       [&] { return run(QStringLiteral("101#0#03#0#P0001#3##001##")); },
       gateway::replyBody(gateway::ReplyCode::Q0, QStringLiteral("，还有１个房在等待，是否派工")),
       {}},
      {"skip the board",
       [&] { return run(QStringLiteral("101#0#03#1#P0001#3##001##")); },
       gateway::refused(QStringLiteral("技师为占用状态，跳牌派工失败")),
       {}},
      {"CALL call",
       [&] { return run(QStringLiteral("101#0#03#3#P0001#3##001##")); },
       gateway::refused(QStringLiteral("技师为占用状态，CALL钟失败")),
       {}},
      {"scheduler",
       [&] {
         waitingDemand(QStringLiteral("足疗101"), QStringLiteral("足疗"), female(),
                       QStringLiteral("2026-12-15 13:00:00"));
         return QString::number(gateway::Scheduler(*p.db, p.clock, settings, console).assignWaiting());
       },
       QStringLiteral("1"),
       {{"5"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exec(QStringLiteral("delete from zy_xfclient"));
    exec(QStringLiteral("delete from zy_jsyy"));
    exec(QStringLiteral("update zy_yg set fstate = case when fygid = '7' then '占用' else '空闲' end"));
    frontDeskWrote = false;

    EXPECT_EQ(c.act(), c.reply);
    EXPECT_TRUE(frontDeskWrote);
    EXPECT_EQ(rows(QStringLiteral("select fygid from zy_xfclient where froomname = '足疗101' and fygid <> '' "
                                  "and fygid <> '7' order by fid")),
              c.room101);
    // Technician 3 has the front desk's room only, and no call to another.
    EXPECT_EQ(rows(QStringLiteral("select froomname from zy_xfclient where fygid = '3'")),
              (QList<store::Row>{{"足疗102"}}));
    EXPECT_EQ(count(QStringLiteral("zy_jsyy where fygid = '3'")), 0);
  }
}
