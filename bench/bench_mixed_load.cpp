// A busy evening over loopback: 30 room terminals and 20 query terminals, each on its own loopback
// address (127.0.1.N), send one request and wait for its reply, through the real UDP server,
// datagram handler and command table on a SQLite file, while the front desk settles the oldest
// open bill every 20 ms on a connection of its own. Room terminals open rooms, order goods, ask
// for cleaning, service, tips, technician status and send "12"; query terminals ask command 07's
// questions and "12". Prints replies per second and p50/p99 beside the targets, and in the same
// run the same terminals against a bare UDP echo on the main thread as the floor of what loopback
// and the event loop cost.
//
// The gateway's clock is the real one (moved to the demo day's afternoon): a terminal's replay
// window holds everything it sent in the last minute or two, as in the parlour.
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
#include "common/time_zone.h"
#include "gateway/commands/command_table.h"
#include "gateway/core/datagram_handler.h"
#include "gateway/core/udp_server.h"
#include "store/clock.h"
#include "store/db.h"
#include "store/gbk.h"
#include "store/schema.h"
#include "tools/parlour-db/demo_parlour.h"

namespace {

using Steady = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr int kRoomTerminals = 30;
constexpr int kQueryTerminals = 20;
constexpr int kTerminals = kRoomTerminals + kQueryTerminals;
constexpr double kTargetPerSecond = 3000, kTargetP99Ms = 25;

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

// The mix of a room terminal; room codes 101-110, 201-210, 301-310, one terminal per room.
QByteArray roomRequest(int terminal, int i) {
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

// The mix of a query terminal: command 07's questions that only read, and "12".
QByteArray queryRequest(int terminal, int i) {
  const QByteArray room = QByteArray::number((terminal % 3 + 1) * 100 + terminal % 10 + 1);
  static const char* const modes[] = {"1", "2", "3", "5", "6", "7"};
  if (i % 7 == 6) return room + "#0#12#0#" + QByteArray::number(i) + "#";
  return room + "#0#07#" + modes[i % 7] + "##";
}

// Each request of a terminal differs from its earlier ones (a trailing field the commands do not
// read), so every one runs its command and the replay lookup searches a full window.
QByteArray mixed(int terminal, int i) {
  return (terminal < kRoomTerminals ? roomRequest(terminal, i) : queryRequest(terminal, i)) + QByteArray::number(i) +
         '#';
}

// The front desk: settles the oldest open bill every 20 ms on its own connection (the room then
// waits for cleaning, and the room terminal's next cleaning request and opening go through).
class FrontDesk {
 public:
  FrontDesk(const QString& file, const store::Clock& clock) {
    thread_ = std::thread([this, file, &clock] {
      auto db = store::Db::open(QStringLiteral("Provider=SQLite;Data Source=") + file, clock);
      while (!stop_) {
        try {
          const QString bill = db->value(QStringLiteral("select min(fxfdid) from zy_xfmain where fstate = '未结账'"));
          if (!bill.isEmpty()) {
            store::Db::Transaction unit(*db);
            db->exec(QStringLiteral("update zy_xfmain set fstate = '已结账' where fxfdid = ?"), {bill});
            db->exec(QStringLiteral("update zy_room set fstate = '结账' where froomname = "
                                    "(select froomname from zy_xfmain where fxfdid = ?)"),
                     {bill});
            unit.commit();
            ++settled_;
          }
        } catch (const std::exception& e) {
          std::fprintf(stderr, "front desk: %s\n", e.what());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  ~FrontDesk() {
    stop_ = true;
    thread_.join();
  }
  int settled() const { return settled_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> settled_{0};
  std::thread thread_;
};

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

const char* verdict(bool met) { return met ? "met" : "NOT met"; }

}  // namespace

int main(int argc, char** argv) {
  common::readTimeZoneOnce();  // as the programs do
  QCoreApplication app(argc, argv);
  const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 5.0;
  const quint16 terminalPort = freePort();

  Figures echoed;
  {
    // Bare echo: the same terminals, a socket on the main thread that sends every datagram back.
    BareEcho echo;
    echoed = load(app, terminalPort, echo.port(), seconds, mixed);
    print("bare echo", echoed);
  }

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("bench.db"));
  store::OffsetClock clock(QDateTime(QDate(2026, 12, 15), QTime(14, 0, 0)));
  auto db = store::schema::createSqlite(file, clock);
  addDemoParlour(*db);

  gateway::GatewaySettings settings;
  gateway::MemoryConsole console;
  gateway::Context ctx{*db, clock, settings, console};
  gateway::UdpServer server(terminalPort);
  gateway::DatagramHandler handler(ctx, gateway::commandTable(), server);
  server.setHandler(&handler);
  server.start(0, QHostAddress::LocalHost);
  QObject::connect(&server, &gateway::UdpServer::datagramDone, [&] {
    if (console.lineCount() > 4000) console.clear();
  });
  Figures f;
  int settled = 0;
  {
    FrontDesk desk(file, clock);
    f = load(app, terminalPort, server.localPort(), seconds, mixed);
    settled = desk.settled();
  }
  print("mixed load", f);
  std::printf("%d room and %d query terminals, the front desk settled %d bills\n", kRoomTerminals, kQueryTerminals,
              settled);
  std::printf("rows written: %s exchanges, %s bill lines, %s failed exchanges\n",
              qPrintable(db->value(QStringLiteral("select count(*) from zy_cmdata"))),
              qPrintable(db->value(QStringLiteral("select count(*) from zy_xfclient"))),
              qPrintable(db->value(QStringLiteral("select count(*) from zy_cmdata where fstate <> '发送成功'"))));
  std::printf("\n%-28s %12s %12s %12s\n", "", "mixed load", "bare echo", "target");
  std::printf("%-28s %12.0f %12.0f %9s %.0f  %s\n", "replies/s", f.perSecond, echoed.perSecond, ">=", kTargetPerSecond,
              verdict(f.perSecond >= kTargetPerSecond));
  std::printf("%-28s %12.2f %12.2f %9s %.0f  %s\n", "p99 ms", f.p99, echoed.p99, "<=", kTargetP99Ms,
              verdict(f.p99 <= kTargetP99Ms));
  return 0;
}
