// A checkout that must ask the head office for a member, while the head office takes the
// connection and never answers: the other rooms are answered meanwhile, and a repeat of the
// checkout never asks again.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <atomic>
#include <thread>

#include "tests/gateway/commands/room_service_fixture.h"

namespace {

// A loopback TCP port that takes every connection and never says a word; counts the connections.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("cannot listen on loopback");
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      std::vector<int> open;
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) != 1) continue;
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) continue;
        open.push_back(c);
        ++connections_;
      }
      for (const int c : open) ::close(c);
    });
  }
  ~SilentServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }
  int connections() const { return connections_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace

TEST(HeadOfficeWait, OtherRoomsAreAnsweredAndARepeatAsksNoMore) {
  TempParlour p(true);
  SilentServer office;
  gateway::GatewaySettings s;
  s.storeCode = QStringLiteral("01");
  s.headOfficeConnectString = QStringLiteral(
                                  "Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Initial Catalog=hq;"
                                  "Data Source=127.0.0.1,%1;Password=x")
                                  .arg(office.port());
  p.db->exec(QStringLiteral("update zy_dm set fzd = '是'"));
  p.db->exec(
      QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fstate) values ('100101', '足疗101', '未结账')"));
  GatewayHarness h(p, s);
  // Room 102's terminal, at an address of its own on the same terminal port.
  QUdpSocket room102;
  ASSERT_TRUE(room102.bind(QHostAddress(QStringLiteral("127.0.0.2")), h.settings.terminalPort));
  // The reply, and the time from the request to it in microseconds.
  const auto fromRoom102 = [&](const QByteArray& request, qint64* us) {
    QUdpSocket source;
    source.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
    QElapsedTimer t;
    t.start();
    source.writeDatagram(request, QHostAddress::LocalHost, h.gatewayPort());
    const QByteArray reply = awaitDatagram(room102, 2000);
    *us = t.nsecsElapsed() / 1000;
    return reply;
  };
  const auto fromRoom101 = [&](const QByteArray& request) {
    h.terminal->writeDatagram(request, QHostAddress::LocalHost, h.gatewayPort());
  };

  // A phone no member of this store has: the head office is asked.
  const QByteArray checkout = "101#0#09#0#J0001#13700000001#";
  fromRoom101(checkout);
  fromRoom101(checkout);       // the terminal repeats it while the head office keeps silent
  fromRoom101("101#0#12#0#");  // and asks something else: answered after the checkout, in order
  qint64 us = 0;
  for (const char* query : {"102#0#07#3##", "102#0#12#0#"}) {
    SCOPED_TRACE(query);
    const QByteArray reply = fromRoom102(query, &us);
    EXPECT_TRUE(reply.startsWith(QByteArray(query).left(11) + "f")) << reply.toStdString();
    EXPECT_LT(us, 50000);
    std::printf("%s answered in %lld us during the lookup\n", query, static_cast<long long>(us));
  }
  // The lookup's thread reaches the head office once, for the checkout and its repeat together.
  for (int i = 0; i < 200 && office.connections() == 0; ++i) awaitDatagram(room102, 10);
  EXPECT_EQ(office.connections(), 1);

  // The lookup gives up: the checkout's refusal, its repeat gets the same reply again, then the
  // "12" that came after them.
  const QByteArray refusal = replyBytes("101#0#09#0#", "f2#", QStringLiteral("会员不存在请退出"));
  EXPECT_EQ(awaitDatagram(*h.terminal, 8000), refusal);
  EXPECT_EQ(awaitDatagram(*h.terminal, 2000), refusal);
  EXPECT_TRUE(awaitDatagram(*h.terminal, 2000).startsWith("101#0#12#0#f0#"));
  EXPECT_EQ(h.op.told, QStringList{QStringLiteral("系统提示|获取会员数据失败！")});

  // Later repeats are replayed at once, without a lookup.
  fromRoom101(checkout);
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(awaitDatagram(*h.terminal, 2000), refusal);
  EXPECT_LT(t.elapsed(), 50);
  EXPECT_EQ(office.connections(), 1);
  EXPECT_EQ(
      p.db->value(QStringLiteral("select count(*) from zy_cmdata where fjscode = '101#0#09#0#J0001#13700000001#'")),
      QStringLiteral("1"));
}

// What the head office answers on the lookup's thread reaches the command: the code goes to the
// member of another store.
TEST(HeadOfficeWait, MemberFoundThereGetsTheCode) {
  TempParlour p(true);
  TempParlour office;
  office.db->exec(QStringLiteral("insert into zy_hyxx (fhyid, fphone, fmd) values ('Z001', '13700000001', '02')"));
  gateway::GatewaySettings s;
  s.storeCode = QStringLiteral("01");
  s.headOfficeConnectString = office.connectString();
  p.db->exec(QStringLiteral("update zy_dm set fzd = '是'"));
  p.db->exec(
      QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fstate) values ('100101', '足疗101', '未结账')"));
  GatewayHarness h(p, s);
  EXPECT_EQ(h.send(QByteArray("101#0#09#0#J0001#13700000001#"), 5000),
            replyBytes("101#0#09#0#", "f1#", QStringLiteral("验证码已发送")));
  EXPECT_EQ(p.db->value(QStringLiteral("select fphone from sms_mess")), QStringLiteral("13700000001"));
  EXPECT_TRUE(h.op.told.isEmpty());
  EXPECT_EQ(h.handler->parked(), 0);
}
