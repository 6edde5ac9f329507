#include <gtest/gtest.h>

#include "store/gbk.h"
#include "tests/support/gateway_harness.h"

namespace {

QByteArray fullSpaces(int n) {
  QByteArray out;
  for (int i = 0; i < n; ++i) out += "\xA1\xA1";
  return out;
}

// "12" answered by the gateway itself: echo prefix, f0, fixed block, text padded to 200 bytes, "#".
const QByteArray kAnswer12 = QByteArray("101#0#12#0#f0#10101010101010101010#") +
                             gbk::encode(QStringLiteral("场内预约技师请直接下单")) + fullSpaces(89) + "#";

int cmdataRows(TempParlour& p) { return p.db->value(QStringLiteral("select count(*) from zy_cmdata")).toInt(); }

}  // namespace

TEST(Exchange, AnswersTwelveAndRecordsTheExchange) {
  TempParlour p(true);
  GatewayHarness h(p);
  const QByteArray reply = h.send(QStringLiteral("101#0#12#0#"));
  EXPECT_EQ(reply, kAnswer12);
  const QList<Row> rows = p.db->rows(QStringLiteral("select fjscode, ffscode, fip, fdatetime, fstate from zy_cmdata"));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0], (Row{QStringLiteral("101#0#12#0#"), gbk::decode(kAnswer12), QStringLiteral("127.0.0.1"),
                          QStringLiteral("2026-12-15 14:00:00"), QStringLiteral("发送成功")}));
  ASSERT_EQ(h.console.lines().size(), 2);
  EXPECT_EQ(h.console.lines()[0], QStringLiteral("接收原始数据时间：2026-12-15 14:00:00"));
  EXPECT_EQ(h.console.lines()[1], QStringLiteral("接收：101#0#12#0#-----发送：") + gbk::decode(kAnswer12) +
                                      QStringLiteral("-----发送成功-----2026-12-15 14:00:00"));
}

TEST(Exchange, SilentCodesGetNoReplyAndNoRecord) {
  TempParlour p(true);
  GatewayHarness h(p);
  for (const char* request : {"101#0#30#0#1#", "101#0#31#1#1#102#", "101#0#99#0#", "101#0#ab#0#", ""}) {
    SCOPED_TRACE(request);
    h.console.clear();
    EXPECT_EQ(h.send(QByteArray(request), 500), QByteArray());
    EXPECT_EQ(h.console.lines(), QStringList{QStringLiteral("接收原始数据时间：2026-12-15 14:00:00")});
  }
  EXPECT_EQ(cmdataRows(p), 0);
}
