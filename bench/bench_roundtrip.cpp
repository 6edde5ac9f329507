// Round trip over loopback of "12" and of a replayed request through the real UDP server, datagram
// handler and command table, with zy_cmdata holding 10,000 and 1,000,000 earlier exchanges.
// Prints p50, p99 and datagrams per second (one at a time, and with several in flight), and the
// same figures of two bare UDP echoes that answer with a datagram as large as the gateway's "12"
// reply: a C loop on a thread of its own (what loopback costs) and a Qt socket on the main thread
// (loopback and the event loop). The target line sends to the C echo and to the gateway in ten
// alternating blocks and gives "12" p50 as a multiple of the echo's, beside the target. Then one address
// sends 16,000 "12"s without pause: the p50 of its last thousand beside its first thousand's, and the target.
//
// The gateway runs on the main thread as in the program, on the real clock (moved to the demo
// day's afternoon), so one address's replay window holds everything it sent in the last minute or
// two; a terminal thread sends with a plain socket and waits for each reply.
//
//   bench_roundtrip [ROUND_TRIPS]   (default 5000 per measurement)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "bench/bare_echo.h"
#include "common/time_zone.h"
#include "gateway/commands/command_table.h"
#include "gateway/core/datagram_handler.h"
#include "gateway/core/udp_server.h"
#include "store/db.h"
#include "store/schema.h"
#include "tools/parlour-db/demo_parlour.h"

namespace {

using Steady = std::chrono::steady_clock;
using Us = std::chrono::duration<double, std::micro>;

// Earlier exchanges: a quarter from this terminal's address, all at least ten minutes old.
void fillExchanges(store::Db& db, int rows) {
  db.exec(QStringLiteral("delete from zy_cmdata"));
  // Digests as the gateway writes them are not needed: no request of the bench is among these.
  db.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
                         "insert into zy_cmdata (fjscode, fjsdigest, ffscode, fip, fdatetime, fstate) "
                         "select printf('%03d#0#12#0#%d#', 101 + i % 200, i), printf('%064d', i), 'reply ' || i, "
                         "case when i % 4 = 0 then '127.0.0.1' else '10.0.' || (i % 250) || '.' || (i % 200) end, "
                         "datetime('2026-12-15 13:50:00', '-' || (i * 7 % 2592000) || ' seconds'), "
                         "case when i % 50 = 0 then '发送失败' else '发送成功' end from n"),
          {rows});
}

struct Terminal {
  int fd = -1;
  sockaddr_in gateway{};
  quint16 port = 0;

  explicit Terminal(quint16 gatewayPort) {
    fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    socklen_t len = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len);
    port = ntohs(local.sin_port);
    timeval tv{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    int buffer = 4 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    gateway.sin_family = AF_INET;
    gateway.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    gateway.sin_port = htons(gatewayPort);
  }
  ~Terminal() { ::close(fd); }
  void send(const QByteArray& d) {
    ::sendto(fd, d.constData(), size_t(d.size()), 0, reinterpret_cast<const sockaddr*>(&gateway), sizeof gateway);
  }
  bool receive() {
    char buffer[8192];
    return ::recv(fd, buffer, sizeof buffer, 0) > 0;
  }
};

struct Figures {
  double p50 = 0, p99 = 0, perSecond = 0, pipelinedPerSecond = 0;
  int lost = 0;
};

Figures measure(Terminal& t, int n, const std::function<QByteArray(int)>& request) {
  std::vector<double> us;
  us.reserve(size_t(n));
  Figures f;
  for (int i = 0; i < n / 10; ++i) {  // warm-up, not counted
    t.send(request(-1 - i));
    t.receive();
  }
  const auto start = Steady::now();
  for (int i = 0; i < n; ++i) {
    const auto t0 = Steady::now();
    t.send(request(i));
    if (!t.receive()) {
      ++f.lost;
      continue;
    }
    us.push_back(Us(Steady::now() - t0).count());
  }
  f.perSecond = n / std::chrono::duration<double>(Steady::now() - start).count();
  std::sort(us.begin(), us.end());
  if (!us.empty()) {
    f.p50 = us[us.size() / 2];
    f.p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  }
  // Eight requests in flight: how many the gateway handles per second when they queue up.
  const int window = 8;
  int sent = 0, received = 0;
  const auto burst = Steady::now();
  while (received < n) {
    while (sent < n && sent - received < window) t.send(request(2 * n + sent++));
    if (!t.receive()) break;
    ++received;
  }
  f.pipelinedPerSecond = received / std::chrono::duration<double>(Steady::now() - burst).count();
  f.lost += n - received;
  return f;
}

// The round trips in microseconds of n requests sent one after another, sorted.
std::vector<double> roundTrips(Terminal& t, int n, const std::function<QByteArray(int)>& request) {
  std::vector<double> us;
  for (int i = 0; i < n; ++i) {
    const auto t0 = Steady::now();
    t.send(request(i));
    if (t.receive()) us.push_back(Us(Steady::now() - t0).count());
  }
  return us;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// p50 in microseconds of each thousand of n requests sent one after another without pause.
std::vector<double> p50PerThousand(Terminal& t, int n, const std::function<QByteArray(int)>& request) {
  std::vector<double> out, us;
  for (int i = 0; i < n; ++i) {
    const auto t0 = Steady::now();
    t.send(request(i));
    if (t.receive()) us.push_back(Us(Steady::now() - t0).count());
    if (us.size() == 1000 || i == n - 1) {
      std::sort(us.begin(), us.end());
      out.push_back(us.empty() ? 0 : us[us.size() / 2]);
      us.clear();
    }
  }
  return out;
}

const char* verdict(bool met) { return met ? "met" : "NOT met"; }

void print(const char* what, int rows, const Figures& f) {
  std::printf(
      "%-10s zy_cmdata %9d rows: p50 %7.1f us  p99 %7.1f us  %7.0f datagrams/s one at a time, %7.0f with 8 in "
      "flight%s\n",
      what, rows, f.p50, f.p99, f.perSecond, f.pipelinedPerSecond, f.lost ? "  (some lost!)" : "");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  common::readTimeZoneOnce();  // as the programs do
  QCoreApplication app(argc, argv);
  const int n = argc > 1 ? std::max(100, std::atoi(argv[1])) : 5000;
  auto twelve = [](int i) { return QByteArray("101#0#12#0#") + QByteArray::number(i) + '#'; };

  QTemporaryDir dir;
  store::OffsetClock clock(QDateTime(QDate(2026, 12, 15), QTime(14, 0, 0)));
  auto db = store::schema::createSqlite(dir.filePath(QStringLiteral("bench.db")), clock);
  addDemoParlour(*db);

  gateway::GatewaySettings settings;
  gateway::MemoryConsole console;
  gateway::Context ctx{*db, clock, settings, console};
  gateway::UdpServer server(0);
  gateway::DatagramHandler handler(ctx, gateway::commandTable(), server);
  server.setHandler(&handler);
  server.start(0, QHostAddress::LocalHost);
  QObject::connect(&server, &gateway::UdpServer::datagramDone, [&] {
    if (console.lineCount() > 4000) console.clear();
  });
  // Runs the terminal's work on a thread of its own while the gateway (or the echo) answers here.
  auto asTerminal = [&](quint16 port, const std::function<void(Terminal&)>& work) {
    std::thread terminal([&] {
      Terminal t(port);
      if (port == server.localPort())
        QMetaObject::invokeMethod(
            &server, [&, p = t.port] { server.setTerminalPort(p); }, Qt::BlockingQueuedConnection);
      work(t);
      QMetaObject::invokeMethod(
          &app, [&] { app.quit(); }, Qt::QueuedConnection);
    });
    app.exec();
    terminal.join();
  };

  // The size of the gateway's "12" reply, for the echo to answer with as many bytes.
  int replySize = 0;
  asTerminal(server.localPort(), [&](Terminal& t) {
    t.send(twelve(-1));
    char buffer[8192];
    replySize = int(::recv(t.fd, buffer, sizeof buffer, 0));
  });
  Figures echoed, cEchoed;
  // Stays up: the target compares "12" with it in alternating blocks, under the same load.
  BareCEcho cEcho(replySize);
  asTerminal(cEcho.port(), [&](Terminal& t) { cEchoed = measure(t, n, twelve); });
  {
    BareEcho echo(replySize);
    asTerminal(echo.port(), [&](Terminal& t) { echoed = measure(t, n, twelve); });
  }
  std::printf("echoes answer with %d bytes (the size of the gateway's \"12\" reply)\n", replySize);
  print("C echo", 0, cEchoed);
  print("Qt echo", 0, echoed);

  std::printf("replay lookup plan: %s\n",
              qPrintable(db->rows(QStringLiteral("explain query plan ") + gateway::replayLookupSql(db->dialect()),
                                  {QStringLiteral("127.0.0.1"), QString(), QString(), QString()})
                             .value(0)
                             .value(3)));
  for (const int rows : {10000, 1000000}) {
    const auto t0 = Steady::now();
    fillExchanges(*db, rows);
    std::printf("filled %d rows in %.1f s\n", rows, std::chrono::duration<double>(Steady::now() - t0).count());

    Figures measured, replay;
    std::vector<double> echoSide, twelveSide;
    asTerminal(server.localPort(), [&](Terminal& t) {
      measured = measure(t, n, [rows, &twelve](int i) { return twelve(rows + i); });
      t.send("102#0#12#0#again#");
      t.receive();
      replay = measure(t, n, [](int) { return QByteArray("102#0#12#0#again#"); });
      // The target: ten blocks each of the C echo and of "12", one after the other, so that both
      // sides see the same load and the same wake-ups of the machine.
      Terminal toEcho(cEcho.port());
      const int block = std::max(10, n / 10);
      for (int b = 0; b < 10; ++b) {
        const std::vector<double> e = roundTrips(toEcho, block, twelve);
        echoSide.insert(echoSide.end(), e.begin(), e.end());
        const std::vector<double> g =
            roundTrips(t, block, [&, b](int i) { return twelve(rows + 4 * n + b * block + i); });
        twelveSide.insert(twelveSide.end(), g.begin(), g.end());
      }
    });
    print("\"12\"", rows, measured);
    print("replayed", rows, replay);
    const double echoP50 = median(echoSide), twelveP50 = median(twelveSide);
    if (echoP50 > 0)
      std::printf(
          "in alternating blocks: \"12\" p50 %.1f us, C echo p50 %.1f us: %.2fx (target at most 1.5x: %s); Qt echo "
          "on the main thread (measured first) p50 %.1f us\n",
          twelveP50, echoP50, twelveP50 / echoP50, verdict(twelveP50 <= 1.5 * echoP50), echoed.p50);
  }

  // One address without pause: its replay window fills with everything it sent in the last minute.
  std::vector<double> perThousand;
  asTerminal(server.localPort(), [&](Terminal& t) {
    perThousand =
        p50PerThousand(t, 16000, [](int i) { return QByteArray("103#0#12#0#s") + QByteArray::number(i) + '#'; });
  });
  const double first = perThousand.front(), last = perThousand.back();
  std::printf(
      "one address, 16,000 requests without pause: p50 of the first thousand %.1f us, of the last %.1f us: "
      "%.2fx (target at most 1.2x: %s)\n",
      first, last, first > 0 ? last / first : 0, verdict(last <= 1.2 * first));
  std::printf("p50 per thousand:");
  for (const double p : perThousand) std::printf(" %.0f", p);
  std::printf("\n");
  return 0;
}
