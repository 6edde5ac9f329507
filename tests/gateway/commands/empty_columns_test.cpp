/*
 * Runs a series of requests and checks that the columns they have nothing to put in are stored as
 * empty text. The setup seeds an open room, a free item, logins and a line without a name; the
 * table then gives, for each step, the request, the row it wrote and the columns to look at. The
 * steps share one database and are not undone in between, so their order matters: some read or
 * finish what an earlier step left.
 */
#include "tests/gateway/commands/room_service_fixture.h"

namespace {

// Columns the commands leave empty hold '' and not NULL: the front desk selects with "= ''".
class EmptyColumns : public RoomServiceTest {
 protected:
  void SetUp() override {
    openBill(QStringLiteral("足疗101"), QStringLiteral("100101"));
    p.db->exec(QStringLiteral("insert into zy_spxf (fspid, fspname, fjg, fxz) values ('G99', '白开水', '0', '是')"));
    // No employee row is added for 夜班经理, which makes the name lookup fail in the cleaning cases
    // that use card L0009.
    p.db->exec(QStringLiteral("insert into zy_login (fgkh, fuser) values ('L0009', '夜班经理'), ('K0001', 'C01')"));
    p.db->exec(QStringLiteral("update zy_dm set fhjxd = ?"), {QStringLiteral("是")});
    // A line the front desk wrote without the technician's name.
    p.db->exec(
        QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fspid, fspname, fjg, fcount, fld, fsdstate) "
                       "values ('100101', '足疗101', '7', '001', '足疗', '98', '1', '轮单', '等待上点')"));
  }
};

}  // namespace

TEST_F(EmptyColumns, CommandsWriteEmptyTextNotNull) {
  struct Case {
    const char* what;
    const char* request;
    const char* table;
    const char* where;  // the row the command wrote
    QStringList columns;
  } cases[] = {
      {"tip", "101#0#13#0#J0003#50#", "zy_xfclient", "fspname = '小费'", {"ftxygid"}},
      {"seat call", "101#0#20#0#3#", "zy_jshuiyy", "fshuiname = '呼叫服务'", {"fsender", "fcount"}},
      {"service call for an add-on", "101#0#05#0#S0001#1#012##", "zy_jsyy", "fspname = '拔罐'", {"fygid"}},
      {"zero-price service call",
       "101#0#05#0#S0001#3#G99##",
       "zy_xfclient",
       "fspid = 'G99'",
       {"fygid", "fygname", "fld", "fsdstate"}},
      {"goods order", "101#0#06#0#L0009##2#G02#", "zy_xfclient", "fspid = 'G02'", {"fygid", "fygname", "fsdstate"}},
      {"service done", "101#0#05#1#S0002####", "zy_room", "froomname = '足疗101'", {"ffzstate"}},
      {"cleaning request", "102#0#08#0#K0001#", "zy_cleanyy", "froomname = '足疗102'", {"frygid", "frygname"}},
      {"room after the cleaning request", "", "zy_room", "froomname = '足疗102'", {"ffzstate"}},
      // Names looked up and not found: a login without an employee row, a line without a name.
      {"cleaning request by a login without an employee row",
       "103#0#08#0#L0009#",
       "zy_cleanyy",
       "froomname = '足疗103'",
       {"fsygname"}},
      {"cleaning done by a login without an employee row",
       "103#0#08#1#L0009#",
       "zy_cleanyy",
       "froomname = '足疗103'",
       {"frygname"}},
      {"item change of a line without a name", "101#0#10#2#J0007#004#", "zy_yccz", "fygid = '7'", {"fygname", "fyy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A step without a request sends nothing and inspects another table changed by the step before
    // it, as with the room state after the cleaning request.
    if (*c.request) {
      const QString reply = run(QString::fromUtf8(c.request));
      // An unaccepted request would leave no row to look at. ASSERT ends the whole test here,
      // which also spares later steps that build on this one.
      ASSERT_TRUE(reply.startsWith(QStringLiteral("f1#")) || reply.startsWith(QStringLiteral("f0#")))
          << reply.toStdString();
    }
    const QString where = QString::fromUtf8(c.where);
    const QString table = QString::fromUtf8(c.table);
    // Exactly one row must match, or the count of 1 expected below would not prove anything about
    // the row this step wrote.
    ASSERT_EQ(p.db->value(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") + where),
              QStringLiteral("1"));
    for (const QString& column : c.columns) {
      // Counting in SQL keeps NULL and '' apart, whereas a null QString compares equal to an empty
      // one once read back. For a NULL column the condition is not true and the count is 0.
      EXPECT_EQ(p.db->value(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") + where +
                            QStringLiteral(" and ") + column + QStringLiteral(" is not null and ") + column +
                            QStringLiteral(" = ''")),
                QStringLiteral("1"))
          << column.toStdString();
    }
  }
}
