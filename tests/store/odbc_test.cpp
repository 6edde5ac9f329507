// The SQL Server path as far as it runs without a server: an OLE DB string from a Windows
// installation goes through QODBC, unixODBC and FreeTDS to the network, and fails cleanly.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSqlDatabase>
#include <thread>

#include "store/db.h"

namespace {

// A loopback TCP port that takes one connection and keeps its first bytes, then hangs up and closes.
class OneShotListener {
 public:
  // silent: keeps the connection open without a word until the client gives up.
  explicit OneShotListener(bool silent = false) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 1) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("cannot listen on loopback");
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, silent] {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 30000) != 1) return;
      const int c = ::accept(fd_, nullptr, nullptr);
      // One connection only: a retry of the driver finds the port closed.
      ::close(fd_);
      fd_ = -1;
      if (c < 0) return;
      pollfd q{c, POLLIN, 0};
      char buf[512];
      if (::poll(&q, 1, 30000) == 1) {
        const ssize_t n = ::read(c, buf, sizeof buf);
        if (n > 0) first_.assign(buf, size_t(n));
        while (silent && ::poll(&q, 1, 60000) == 1 && ::read(c, buf, sizeof buf) > 0) {
        }
      }
      ::close(c);
    });
  }
  ~OneShotListener() {
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }
  // Waits for the exchange to end and returns what the client sent first.
  std::string received() {
    if (thread_.joinable()) thread_.join();
    return first_;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string first_;
};

int closedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), len);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);  // nothing listens there now
  return ntohs(a.sin_port);
}

QString windowsConnectString(const QString& dataSource) {
  return QStringLiteral(
             "Provider=SQLOLEDB.1;Password=\"p;w\";Persist Security Info=True;User ID=sa;"
             "Initial Catalog=zydb;Data Source=") +
         dataSource;
}

QString openFailure(const QString& connectString) {
  store::SystemClock clock;
  try {
    store::Db::open(connectString, clock, QStringLiteral("FreeTDS"));
  } catch (const store::DbError& e) {
    return e.text();
  }
  return {};
}

}  // namespace

TEST(Odbc, DriverStackIsInstalled) { EXPECT_TRUE(QSqlDatabase::isDriverAvailable("QODBC")); }

TEST(Odbc, ClosedPortFailsTheStartUpWithTheDriversReason) {
  const QString why = openFailure(windowsConnectString(QStringLiteral("tcp:127.0.0.1,%1").arg(closedLoopbackPort())));
  ASSERT_FALSE(why.isEmpty()) << "opened a connection to a closed port";
  EXPECT_TRUE(why.contains("FreeTDS")) << qPrintable(why);
  EXPECT_TRUE(why.startsWith("SQL Server 127.0.0.1,")) << qPrintable(why);
  EXPECT_FALSE(why.contains("p;w")) << qPrintable(why);
}

// The driver reaches the host and port named by the OLE DB string and opens the TDS exchange
// (a pre-login packet, type 0x12); the peer hanging up fails the start-up.
TEST(Odbc, TranslatedStringReachesTheServerPort) {
  OneShotListener listener;
  const QString why = openFailure(windowsConnectString(QStringLiteral("127.0.0.1,%1").arg(listener.port())));
  const std::string first = listener.received();
  ASSERT_FALSE(first.empty()) << "the driver never connected: " << qPrintable(why);
  EXPECT_EQ(first[0], '\x12');
  EXPECT_FALSE(why.isEmpty());
  EXPECT_TRUE(why.contains("FreeTDS")) << qPrintable(why);
}

// A server that takes the connection and never answers fails the start-up after the login
// timeout instead of holding the program (CTest's timeout bounds this test).
TEST(Odbc, SilentServerFailsTheStartUp) {
  OneShotListener listener(true);
  const QString why = openFailure(windowsConnectString(QStringLiteral("127.0.0.1,%1").arg(listener.port())));
  EXPECT_TRUE(why.contains("Timeout expired")) << qPrintable(why);
  EXPECT_EQ(listener.received().substr(0, 1), "\x12");
}
