// The gateway under more datagrams than it can answer: its timers still get their turn.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <atomic>
#include <chrono>
#include <thread>

#include "gateway/commands/command_table.h"
#include "gateway/service/gateway_service.h"
#include "store/config.h"
#include "tests/support/gateway_harness.h"

namespace {

using Clock = std::chrono::steady_clock;

// A UDP socket of the test on a loopback address; port 0 takes a free one.
int boundSocket(const char* address, quint16 port, quint16* bound = nullptr) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  ::inet_pton(AF_INET, address, &a.sin_addr);
  socklen_t len = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw std::runtime_error(std::string("cannot bind a UDP socket on ") + address);
  if (bound) *bound = ntohs(a.sin_port);
  return fd;
}

// Distinct "12" requests from 127.0.0.2, 20 a millisecond (several times what the gateway answers),
// until maxCount are sent, maxTime has passed or stop is set. Their replies go to 127.0.0.2 and are never read.
struct Stream {
  Stream(quint16 gatewayPort, quint16 terminalPort, int maxCount, std::chrono::milliseconds maxTime)
      : sink(boundSocket("127.0.0.2", terminalPort)), source(boundSocket("127.0.0.2", 0)) {
    thread = std::thread([=, this] {
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(gatewayPort);
      ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
      const auto end = Clock::now() + maxTime;
      for (int n = 0; n < maxCount && !stop && Clock::now() < end; ++n) {
        const QByteArray request = "101#0#12#0#" + QByteArray::number(n) + "#";
        if (::sendto(source, request.constData(), size_t(request.size()), 0, reinterpret_cast<sockaddr*>(&to),
                     sizeof to) > 0)
          ++sent;
        if (n % 200 == 199) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  ~Stream() {
    stop = true;
    thread.join();
    ::close(sink);
    ::close(source);
  }
  int sink, source;
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::thread thread;
};

}  // namespace

// A service whose end is reached, the reminder tick every 500 ms, and a stream of requests above
// what the gateway answers: the reminder reaches room 101's terminal within one interval of the
// tick's time, while the stream still runs.
TEST(UnderLoad, DueReminderArrivesWithinOneIntervalOfItsTick) {
  ensureTestApplication();
  TempParlour p(true);
  quint16 terminalPort = 0;
  const int terminal = boundSocket("127.0.0.1", 0, &terminalPort);
  const quint16 gatewayPort = freeUdpPort();
  store::IniFile ini(p.path(QStringLiteral("connect.ini")));
  ini.write(QStringLiteral("connectstring"), p.connectString());
  ini.write(QStringLiteral("gatewayport"), QString::number(gatewayPort));
  ini.write(QStringLiteral("terminalport"), QString::number(terminalPort));
  p.db->exec(
      QStringLiteral("insert into zy_xfclient (froomname, fygid, fsdstate, fedatetime, fcz, fcz1, fcz2) "
                     "values ('足疗101', '5', '上点', '2026-12-15 14:00:00', '否', '否', '否')"));
  gateway::MemoryConsole console;
  ScriptedOperator op;
  gateway::GatewayService service(p.programClock, console, op, gateway::commandTable());
  service.setListenAddress(QHostAddress::LocalHost);
  service.openOnly(ini);
  constexpr int kIntervalMs = 500;
  service.reminderTimer().setInterval(kIntervalMs);

  // The reminder's arrival, seen from a thread of its own (the main thread is the gateway's).
  std::atomic<qint64> arrivedMs{-1};
  QElapsedTimer since;
  std::thread watch([&] {
    pollfd w{terminal, POLLIN, 0};
    char buf[512];
    while (arrivedMs < 0 && since.isValid() && since.elapsed() < 10000 && ::poll(&w, 1, 100) >= 0) {
      if (!(w.revents & POLLIN)) continue;
      const ssize_t n = ::recv(terminal, buf, sizeof buf, 0);
      if (n > 0 && QByteArray(buf, int(n)) == "101#30#1#5#") arrivedMs = since.elapsed();
    }
  });
  since.start();
  Stream stream(gatewayPort, terminalPort, 100000, std::chrono::milliseconds(4000));
  service.startCollection();  // the reminder tick is due kIntervalMs from now
  QElapsedTimer pump;
  pump.start();
  while (arrivedMs < 0 && pump.elapsed() < 3 * kIntervalMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  const bool streamStillRunning = stream.sent > 0 && !stream.stop && since.elapsed() < 4000;
  stream.stop = true;
  while (arrivedMs < 0 && pump.elapsed() < 8000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  watch.join();
  ::close(terminal);

  EXPECT_TRUE(streamStillRunning);
  ASSERT_GE(arrivedMs.load(), 0) << "no reminder";
  EXPECT_LE(arrivedMs.load(), 2 * kIntervalMs) << "the tick ran " << arrivedMs - kIntervalMs << " ms after its time";
  // More came than could be answered: some were never recorded.
  const int answered = p.db->value(QStringLiteral("select count(*) from zy_cmdata")).toInt();
  EXPECT_GT(answered, 0);
  EXPECT_LT(answered, stream.sent.load());
  std::printf("stream: %d sent, %d answered; reminder after %lld ms (tick due at %d ms)\n", stream.sent.load(),
              answered, static_cast<long long>(arrivedMs.load()), kIntervalMs);
}
