#include <gtest/gtest.h>

#include "store/secret.h"

#include <QCryptographicHash>
#include <QNetworkDatagram>

#include "gateway/core/reply.h"
#include "gateway/core/udp_server.h"
#include "store/gbk.h"
#include "store/tables/exchange_records.h"
#include "tests/gateway/devices/device_fixture.h"
#include "tests/support/gateway_harness.h"

namespace {

QByteArray fullSpaces(int n) {
  QByteArray out;
  for (int i = 0; i < n; ++i) out += "\xA1\xA1";
  return out;
}

const QString kAt = QStringLiteral("2026-12-15 14:00:00");
const QString kReceived = QStringLiteral("接收原始数据时间：2026-12-15 14:00:00");

// "12" answered by the gateway itself: echo prefix, f0, fixed block, text padded to 200 bytes, "#".
const QByteArray kAnswer12 = QByteArray("101#0#12#0#f0#10101010101010101010#") +
                             store::gbk::encode(QStringLiteral("场内预约技师请直接下单")) + fullSpaces(89) + "#";

// Runs of the test's "09" row.
int secretRuns(TempParlour& p) {
  return p.db->value(QStringLiteral("select count(*) from zy_cardset where fcardid not like 'R%'")).toInt();
}

int cmdataRows(TempParlour& p) { return p.db->value(QStringLiteral("select count(*) from zy_cmdata")).toInt(); }

QList<store::Row> cmdata(TempParlour& p) {
  return p.db->rows(QStringLiteral("select fjscode, ffscode, fip, fdatetime, fstate from zy_cmdata order by fid"));
}

// A "09" row that counts its runs in zy_cardset and answers with the secret it was given.
const gateway::CommandTable& secretTable() {
  static const gateway::CommandTable table = {
      {QStringLiteral("09"),
       [](gateway::Context& ctx, const gateway::Request& r) {
         gateway::FieldReader f(r);
         f.skip(), f.skip(), f.skip();
         const QString secret = f.next();
         ctx.db.exec(QStringLiteral("insert into zy_cardset (fcardid) values (?)"), {secret});
         return gateway::accepted(QStringLiteral("secret ") + secret);
       }},
      // A body no datagram can carry: sending fails after the reply is made.
      {QStringLiteral("50"),
       [](gateway::Context&, const gateway::Request&) { return gateway::accepted(QString(70000, QLatin1Char('x'))); }},
  };
  return table;
}

}  // namespace

TEST(Exchange, AnswersTwelveAndRecordsTheExchange) {
  TempParlour p(true);
  GatewayHarness h(p);
  const QByteArray reply = h.send(QStringLiteral("101#0#12#0#"));
  EXPECT_EQ(reply, kAnswer12);
  EXPECT_EQ(cmdata(p), (QList<store::Row>{{QStringLiteral("101#0#12#0#"), store::gbk::decode(kAnswer12),
                                           QStringLiteral("127.0.0.1"), kAt, QStringLiteral("发送成功")}}));
  EXPECT_EQ(h.console.lines(),
            (QStringList{kReceived, QStringLiteral("接收：101#0#12#0#-----发送：") + store::gbk::decode(kAnswer12) +
                                        QStringLiteral("-----发送成功-----") + kAt}));
  EXPECT_EQ(h.nextDatagram(100), QByteArray()) << "one request, one reply";
}

TEST(Exchange, DroppedAndSilentRequestsLeaveOnlyTheReceiveLine) {
  TempParlour p(true);
  gateway::GatewaySettings s;
  s.blockPhone = QStringLiteral("13800138000");
  GatewayHarness h(p, s);
  for (const char* request : {"101#0#30#0#1#", "101#0#31#1#1#102#", "101#0#99#0#", "101#0#14#0#", "101#0#ab#0#", "",
                              "101#0#12#0#x'#", "101#0#12#0#13800138000#"}) {
    SCOPED_TRACE(request);
    h.console.clear();
    EXPECT_EQ(h.send(QByteArray(request), 500), QByteArray());
    EXPECT_EQ(h.console.lines(), QStringList{kReceived});
  }
  EXPECT_EQ(cmdataRows(p), 0);
  // The number is dropped only when it is configured; an apostrophe alone is harmless.
  GatewayHarness open(p);
  EXPECT_EQ(open.send(QStringLiteral("101#0#12#0#13800138000#")).mid(11, 3), QByteArray("f0#"));
  EXPECT_EQ(open.send(QStringLiteral("101#0#12#0#x'y#")).mid(11, 3), QByteArray("f0#"));
}

TEST(Exchange, OversizedDatagramIsDroppedWithoutATrace) {
  TempParlour p(true);
  GatewayHarness h(p);
  QByteArray big = QByteArray("101#0#12#0#") + QByteArray(8192, 'x');
  EXPECT_EQ(h.send(big.left(8193), 500), QByteArray());
  EXPECT_TRUE(h.console.lines().isEmpty());
  EXPECT_EQ(h.send(big.left(8192)).mid(11, 3), QByteArray("f0#"));  // exactly 8192 bytes is still read
}

// Replay window: minute boundaries between the stored time and the server's time, at most one.
TEST(Exchange, RepeatWithinTheWindowGetsTheStoredReply) {
  struct Case {
    const char* name;
    QTime second;  // time of the repeat; the first request is at 14:00:30
    bool replayed;
  } cases[] = {
      {"same second", QTime(14, 0, 30), true},
      {"next minute", QTime(14, 1, 59), true},
      {"two boundaries", QTime(14, 2, 0), false},
      {"clock gone back", QTime(13, 50, 0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempParlour p(true);
    GatewayHarness h(p);
    p.clock.set(QDateTime(QDate(2026, 12, 15), QTime(14, 0, 30)));
    const QByteArray first = h.send(QStringLiteral("101#0#12#0#"));
    p.clock.set(QDateTime(QDate(2026, 12, 15), c.second));
    h.console.clear();
    EXPECT_EQ(h.send(QStringLiteral("101#0#12#0#")), first);
    const QString t = store::dateTimeText(p.clock.now());
    if (c.replayed) {
      EXPECT_EQ(h.nextDatagram(100), QByteArray()) << "the stored reply alone";
      EXPECT_EQ(cmdataRows(p), 1);
      EXPECT_EQ(h.console.lines(), (QStringList{QStringLiteral("接收原始数据时间：") + t,
                                                QStringLiteral("接收重复数据101#0#12#0#发送重复命令") +
                                                    store::gbk::decode(first) + QStringLiteral(":") + t}));
    } else {
      EXPECT_EQ(cmdataRows(p), 2);
      EXPECT_TRUE(h.console.lines().last().startsWith(QStringLiteral("接收：101#0#12#0#")));
    }
  }
}

// The running gateway dates its exchange records on the database's clock, which the replay window
// is measured by: a machine three minutes ahead of the server (or behind it) replays for the same
// window, neither for four minutes nor for none.
TEST(Exchange, ReplayWindowHoldsWhateverTheProgramClockSays) {
  const QByteArray before = qgetenv("PARLOUR_TEST_GETDATE_SHIFT");
  for (const int shift : {-180, 180}) {
    SCOPED_TRACE(shift);
    qputenv("PARLOUR_TEST_GETDATE_SHIFT", QByteArray::number(shift));
    DeviceParlour d;
    d.service->startCollection();
    const quint16 port = d.service->udp().localPort();
    const struct {
      int afterSeconds;
      bool replayed;
    } repeats[] = {{50, true}, {150, false}};
    for (const auto& r : repeats) {
      SCOPED_TRACE(r.afterSeconds);
      d.p.db->exec(QStringLiteral("delete from zy_cmdata"));
      d.p.clock.set(QDateTime(QDate(2026, 12, 15), QTime(14, 0, 0)));
      d.terminal.writeDatagram("101#0#12#0#", QHostAddress::LocalHost, port);
      ASSERT_FALSE(awaitDatagram(d.terminal).isEmpty());
      EXPECT_EQ(cmdata(d.p).value(0).value(3), kAt);  // the database's time, not the program's
      d.p.clock.set(QDateTime(QDate(2026, 12, 15), QTime(14, 0, 0)).addSecs(r.afterSeconds));
      d.terminal.writeDatagram("101#0#12#0#", QHostAddress::LocalHost, port);
      ASSERT_FALSE(awaitDatagram(d.terminal).isEmpty());
      EXPECT_EQ(cmdataRows(d.p), r.replayed ? 1 : 2);
    }
  }
  qputenv("PARLOUR_TEST_GETDATE_SHIFT", before);
}

// The longest datagram the gateway takes is answered and recorded whole (the SQL Server column
// holds it; the recorded statement's bound value is checked against the column's size), and only
// the very same request replays: not one differing in case or by a trailing space.
TEST(Exchange, LongestDatagramIsRecordedWholeAndOnlyItsExactBytesReplay) {
  TempParlour p(true);
  GatewayHarness h(p);
  QByteArray longest = "101#0#12#0#";
  longest += QByteArray(gateway::UdpServer::kMaxDatagram - longest.size(), 'a');
  const QByteArray reply = h.send(longest);
  EXPECT_FALSE(reply.isEmpty());
  EXPECT_EQ(p.db->value(QStringLiteral("select length(fjscode) from zy_cmdata")), QString::number(longest.size()));
  EXPECT_EQ(h.send(longest), reply);
  EXPECT_EQ(cmdataRows(p), 1);
  // Variants a case-, width- or trailing-space-insensitive compare would take for the same: each runs afresh.
  const QByteArray asked = "101#0#12#0#ab";
  h.send(asked);
  for (const QByteArray& variant : {QByteArray("101#0#12#0#AB"), QByteArray("101#0#12#0#ab "),
                                    QByteArray("101#0#12#0#\xA3\xE1\xA3\xE2")}) {  // full-width "ａｂ"
    const int before = cmdataRows(p);
    EXPECT_FALSE(h.send(variant).isEmpty());
    EXPECT_EQ(cmdataRows(p), before + 1) << variant.constData();
  }
  EXPECT_TRUE(store::ExchangeRecords::recentReplySql(store::Dialect(store::Backend::SqlServer))
                  .contains(QStringLiteral("fjsdigest = ? and fdatetime >= ")));
  EXPECT_TRUE(store::ExchangeRecords::recentReplySql(store::Dialect(store::Backend::SqlServer))
                  .contains(QStringLiteral(" and fjscode collate Latin1_General_BIN2 = ? and fstate = ?")));
}

TEST(Exchange, OnlyTheSameBytesReplayAndTheReplayIsByteForByte) {
  TempParlour p(true);
  GatewayHarness h(p);
  // Byte 5 travels back in the echo prefix; neither of these decodes as GBK.
  const QByteArray a("101#\x80#12#0#");
  const QByteArray b("101#\xFF#12#0#");
  const QByteArray replyA = h.send(a);
  ASSERT_TRUE(replyA.startsWith(a));
  const QByteArray replyB = h.send(b);
  EXPECT_TRUE(replyB.startsWith(b)) << "handled as its own request, not as a repeat of the other";
  EXPECT_EQ(cmdataRows(p), 2);
  EXPECT_EQ(h.send(a), replyA) << "the replay is the reply first sent";
  EXPECT_EQ(h.send(b), replyB);
  EXPECT_EQ(cmdataRows(p), 2);
  // The stored reply text gives back the sent bytes.
  EXPECT_EQ(store::gbk::encodeFaithful(cmdata(p).value(0).value(1)), replyA);
  EXPECT_EQ(store::gbk::encodeFaithful(cmdata(p).value(0).value(0)), a);
}

TEST(Exchange, SecretFieldIsDigestedInRecordsAndMaskedOnTheConsole) {
  TempParlour p(true);
  GatewayHarness h(p, {}, secretTable());
  const QString request = QStringLiteral("101#0#09#1#M0001#x#y#654321#z#");
  const QByteArray reply = h.send(request);
  EXPECT_TRUE(store::gbk::decode(reply).contains(QStringLiteral("secret 654321")))
      << "the handler gets the clear secret";
  const QString digest = QString::fromLatin1(store::secret::keyedDigest("654321"));
  EXPECT_EQ(cmdata(p).value(0).value(0), QStringLiteral("101#0#09#1#M0001#x#y#") + digest + QStringLiteral("#z#"));
  EXPECT_TRUE(h.console.lines().value(1).startsWith(QStringLiteral("接收：101#0#09#1#M0001#x#y#******#z#-----发送：")));

  // The same secret matches and replays; another one runs the command.
  EXPECT_EQ(h.send(request), reply);
  EXPECT_TRUE(
      h.console.lines().last().startsWith(QStringLiteral("接收重复数据101#0#09#1#M0001#x#y#******#z#发送重复命令")));
  EXPECT_NE(h.send(QStringLiteral("101#0#09#1#M0001#x#y#111111#z#")), reply);
  EXPECT_EQ(secretRuns(p), 2);
}

TEST(Exchange, RepeatFromAnotherAddressIsHandledAsNew) {
  TempParlour p(true);
  GatewayHarness h(p, {}, secretTable());
  const QString request = QStringLiteral("101#0#09#1#M0001#x#y#1#z#");
  const QByteArray reply = h.send(request);
  QUdpSocket other;  // a second terminal on another loopback address, same terminal port
  ASSERT_TRUE(other.bind(QHostAddress(QStringLiteral("127.0.0.2")), h.settings.terminalPort));
  other.writeDatagram(store::gbk::encode(request), QHostAddress::LocalHost, h.gatewayPort());
  EXPECT_EQ(h.nextDatagram(200), QByteArray()) << "the reply goes to the sender's address";
  ASSERT_TRUE(other.hasPendingDatagrams() || other.waitForReadyRead(2000));
  EXPECT_EQ(other.receiveDatagram().data(), reply);
  EXPECT_EQ(secretRuns(p), 2);
  EXPECT_EQ(p.db->value(QStringLiteral("select fip from zy_cmdata order by fid desc")), QStringLiteral("127.0.0.2"));
}

TEST(Exchange, ConsoleIsEmptiedAfterASuccessfulExchangeAtFiveThousandLines) {
  TempParlour p(true);
  GatewayHarness h(p);
  for (int i = 0; i < 4997; ++i) h.console.line(QStringLiteral("old"));
  h.send(QStringLiteral("101#0#12#0#"));  // 4999 lines: kept
  EXPECT_EQ(h.console.lineCount(), 4999);
  h.send(QStringLiteral("102#0#12#0#"));  // its line makes 5001: emptied
  EXPECT_EQ(h.console.lineCount(), 0);
  for (int i = 0; i < 5000; ++i) h.console.line(QStringLiteral("old"));
  h.send(QStringLiteral("102#0#12#0#"));  // a replay never empties
  EXPECT_EQ(h.console.lineCount(), 5002);
}

// The reply goes out only after its exchange record is committed: a record that cannot be written
// sends nothing (the terminal retries), and the failure record never takes part in a replay.
TEST(Exchange, RecordThatCannotBeWrittenSendsNothingAndNeverReplays) {
  TempParlour p(true);
  GatewayHarness h(p);
  p.db->exec(
      QStringLiteral("create trigger refuse_success before insert on zy_cmdata when new.fstate = '发送成功' "
                     "begin select raise(abort, 'disk full'); end"));
  for (int i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(h.send(QStringLiteral("101#0#12#0#"), 500), QByteArray());
    EXPECT_EQ(h.console.lines().last(), QStringLiteral("接收：101#0#12#0#-----发送：") + store::gbk::decode(kAnswer12) +
                                            QStringLiteral("-----发送失败-----") + kAt);
    EXPECT_EQ(cmdataRows(p), i) << "a failure record takes no part in a replay";
    EXPECT_EQ(cmdata(p).value(i - 1).value(4), QStringLiteral("发送失败"));
  }
  p.db->exec(QStringLiteral("drop trigger refuse_success"));
  EXPECT_EQ(h.send(QStringLiteral("101#0#12#0#")), kAnswer12);
}

// The exchange was committed before the send failed: it stays (a retry replays it rather than
// running the command again) and the failure is recorded beside it.
TEST(Exchange, FailureToSendIsRecordedWithTheReplyMadeSoFar) {
  TempParlour p(true);
  GatewayHarness h(p, {}, secretTable());
  EXPECT_EQ(h.send(QStringLiteral("101#0#50#0#"), 500), QByteArray());
  const QList<store::Row> rows = cmdata(p);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0][4], QStringLiteral("发送成功"));
  EXPECT_EQ(rows[1][4], QStringLiteral("发送失败"));
  EXPECT_EQ(rows[1][1], rows[0][1]);
  EXPECT_TRUE(rows[1][1].startsWith(QStringLiteral("101#0#50#0#f1#10101010101010101010#xxx")));
  EXPECT_TRUE(h.console.lines().last().contains(QStringLiteral("-----发送失败-----")));
}

TEST(Exchange, BrokenDatabaseEndsTheDatagramQuietly) {
  TempParlour p(true);
  GatewayHarness h(p);
  p.db->exec(QStringLiteral("drop table zy_cmdata"));
  for (int i = 0; i < 2; ++i) {  // the next datagram is handled afresh, the same way
    h.console.clear();
    EXPECT_EQ(h.send(QStringLiteral("101#0#12#0#"), 500), QByteArray());
    EXPECT_EQ(h.console.lines(),
              (QStringList{kReceived, QStringLiteral("接收：101#0#12#0#-----发送：-----发送失败-----") + kAt}));
  }
}

TEST(Exchange, ReplayLookupReadsOnlyTheSameRequestOfTheAddress) {
  TempParlour p;
  const QList<store::Row> plan = p.db->rows(
      QStringLiteral("explain query plan ") + gateway::replayLookupSql(p.db->dialect()),
      {QStringLiteral("127.0.0.1"), QStringLiteral("digest"), QStringLiteral("x"), QStringLiteral("发送成功")});
  ASSERT_FALSE(plan.isEmpty());
  EXPECT_TRUE(
      plan[0].last().contains(QStringLiteral("USING INDEX ix_cmdata_request (fip=? AND fjsdigest=? AND fdatetime>?)")))
      << plan[0].last().toStdString();
}
