// A mixed load over loopback: 50 terminals, each on its own loopback address, send one request and
// wait for its reply (open room, order goods, cleaning, service request, tip, technician status,
// "12", round robin) through the real UDP server, datagram handler and command table on a SQLite
// file. Prints replies per second and p50/p99, and in the same run the same terminals against a
// bare UDP echo on the main thread as the floor of what loopback and the event loop cost.
//
// The gateway's clock moves one second per datagram, so a terminal's repeat of a request falls
// outside the replay window and runs its command again, as a busy parlour's would.
//
//   bench_mixed_load [SECONDS]   (default 5 per measurement)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/bare_echo.h"
#include "gateway/commands/command_table.h"
#include "gateway/core/datagram_handler.h"
#include "gateway/core/udp_server.h"
#include "store/db.h"
#include "store/gbk.h"
#include "store/schema.h"
#include "tools/parlour-db/demo_parlour.h"

namespace {

using Steady = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr int kTerminals = 50;

// A terminal: a socket on 127.0.1.N at the shared terminal port (the gateway answers the terminal
// port of the sender's address).
struct Terminal {
  int fd = -1;
  sockaddr_in to{};

  Terminal(int n, quint16 localPort, quint16 gatewayPort) {
    fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl((127u << 24) | (1u << 8) | unsigned(n + 1));
    local.sin_port = htons(localPort);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) std::perror("bind");
    timeval tv{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(gatewayPort);
  }
  ~Terminal() { ::close(fd); }
  bool exchange(const QByteArray& d) {
    ::sendto(fd, d.constData(), size_t(d.size()), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    char buffer[8192];
    return ::recv(fd, buffer, sizeof buffer, 0) > 0;
  }
};

// The terminal port: a free UDP port on 127.0.1.1, handed to every terminal.
quint16 freePort() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl((127u << 24) | (1u << 8) | 1u);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// The mix of one terminal; room codes 101-110, 201-210, 301-310, two terminals per room at most.
QByteArray mixed(int terminal, int i) {
  const int floor = terminal % 30 / 10 + 1, n = terminal % 10 + 1;
  const QByteArray room = QByteArray::number(floor * 100 + n);
  const QByteArray card = QStringLiteral("R%1").arg(terminal % 60 + 1, 4, 10, QLatin1Char('0')).toLatin1();
  const QByteArray tech = QStringLiteral("J%1").arg(terminal % 40 + 1, 4, 10, QLatin1Char('0')).toLatin1();
  switch (i % 7) {
    case 0: return room + "#0#02#0#P0001#" + card + "#2#";
    case 1: return room + "#0#06#0#" + tech + "##1#G01#";
    case 2: return room + "#0#08#0#C0001#";
    case 3: return room + "#0#05#0#S0001#1#G01##";
    case 4: return room + "#0#13#0#" + tech + "#20#";
    case 5: return room + "#0#21#0#P0001#" + QByteArray::number(terminal % 40 + 1) + "#";
    default: return room + "#0#12#0#" + QByteArray::number(i) + "#";
  }
}

struct Figures {
  double perSecond = 0, p50 = 0, p99 = 0;
  long replies = 0, lost = 0;
};

// Every terminal sends and waits for `seconds`; runs the event loop meanwhile.
Figures load(QCoreApplication& app, quint16 terminalPort, quint16 gatewayPort, double seconds,
             const std::function<QByteArray(int, int)>& request) {
  std::vector<double> all;
  std::mutex m;
  std::atomic<long> lost{0};
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  const auto start = Steady::now();
  const auto end = start + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
  for (int t = 0; t < kTerminals; ++t)
    threads.emplace_back([&, t] {
      Terminal term(t, terminalPort, gatewayPort);
      std::vector<double> mine;
      for (int i = 0; Steady::now() < end; ++i) {
        const auto t0 = Steady::now();
        if (term.exchange(request(t, i)))
          mine.push_back(Ms(Steady::now() - t0).count());
        else
          ++lost;
      }
      std::lock_guard<std::mutex> g(m);
      all.insert(all.end(), mine.begin(), mine.end());
      if (++finished == kTerminals) QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
  app.exec();
  for (auto& th : threads) th.join();
  Figures f;
  const double took = std::chrono::duration<double>(Steady::now() - start).count();
  std::sort(all.begin(), all.end());
  f.replies = long(all.size());
  f.lost = lost;
  f.perSecond = f.replies / took;
  if (!all.empty()) {
    f.p50 = all[all.size() / 2];
    f.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  }
  return f;
}

void print(const char* what, const Figures& f) {
  std::printf("%-12s %8.0f replies/s  p50 %7.2f ms  p99 %7.2f ms  (%ld replies, %ld lost)\n", what, f.perSecond, f.p50,
              f.p99, f.replies, f.lost);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 5.0;
  const quint16 terminalPort = freePort();

  {
    // Bare echo: the same terminals, a socket on the main thread that sends every datagram back.
    BareEcho echo;
    print("bare echo", load(app, terminalPort, echo.port(), seconds, mixed));
  }

  QTemporaryDir dir;
  store::FixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(14, 0, 0)));
  auto db = store::schema::createSqlite(dir.filePath(QStringLiteral("bench.db")), clock);
  addDemoParlour(*db);

  gateway::GatewaySettings settings;
  gateway::MemoryConsole console;
  gateway::Context ctx{*db, clock, settings, console};
  gateway::UdpServer server(terminalPort);
  gateway::DatagramHandler handler(ctx, gateway::commandTable(), server);
  server.setHandler(&handler);
  server.start(0, QHostAddress::LocalHost);
  QObject::connect(&server, &gateway::UdpServer::datagramDone, [&] {
    clock.advanceSeconds(1);
    if (console.lineCount() > 4000) console.clear();
  });
  print("mixed load", load(app, terminalPort, server.localPort(), seconds, mixed));
  std::printf("rows written: %s exchanges, %s bill lines, %s failed exchanges\n",
              qPrintable(db->value(QStringLiteral("select count(*) from zy_cmdata"))),
              qPrintable(db->value(QStringLiteral("select count(*) from zy_xfclient"))),
              qPrintable(db->value(QStringLiteral("select count(*) from zy_cmdata where fstate <> '发送成功'"))));
  return 0;
}
