/*
 * Supplies the SMS tests with gateways to talk to and with the means to watch a thread while they
 * do. A simulator runs as a child process and reports its own port; a raw listener answers one
 * connection from a thread of its own, and its owner reads the request after joining that thread.
 * The other helpers find a port that refuses connections, write a connect.ini ready for sending,
 * and time how long an event loop was held up.
 */
#include "tests/sms/sms_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <stdexcept>

#include "store/config.h"

SimProcess::SimProcess(const QStringList& options) {
  process_.start(QStringLiteral(SMSGATE_SIM), QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                                          QStringLiteral("--log"), dir_.filePath("log")} +
                                                  options);
  if (!process_.waitForStarted(5000)) throw std::runtime_error("smsgate-sim did not start");
  while (!process_.canReadLine())
    if (!process_.waitForReadyRead(5000)) throw std::runtime_error("smsgate-sim did not report its port");
  const QByteArray line = process_.readLine().trimmed();
  port_ = quint16(line.mid(line.lastIndexOf(':') + 1).toUInt());
  // Text that is not a number converts to 0, so the port is checked along with the wording.
  if (!line.startsWith("listening on 127.0.0.1:") || port_ == 0)
    throw std::runtime_error("smsgate-sim: " + line.toStdString());
}

// Asks first and kills after 3 seconds. The last wait collects a killed process before the members
// go.
SimProcess::~SimProcess() {
  process_.terminate();
  if (!process_.waitForFinished(3000)) process_.kill();
  process_.waitForFinished(3000);
}

// Reads the log anew at each call. A log that cannot be opened gives an empty list, just like one
// without messages.
QStringList SimProcess::accepted() const {
  QFile f(dir_.filePath("log"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Bound to port 0, with the chosen port read back by getsockname. Listening starts before the
// thread does, so a client may connect as soon as the constructor returns.
RawListener::RawListener(QByteArray response, bool silent) : response_(std::move(response)), silent_(silent) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 1) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw std::runtime_error("raw listener: cannot listen");
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] {
    // Each wait is limited to 10 seconds, so the thread ends, and can be joined, even if no client
    // comes.
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return;
    const int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    char buf[4096];
    pollfd pc{c, POLLIN, 0};
    // The head may arrive in several pieces, so reading goes on until its closing blank line is
    // there. Bytes of a body that came along are kept too.
    while (!received_.contains("\r\n\r\n") && ::poll(&pc, 1, 10000) > 0) {
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      received_.append(buf, n);
    }
    if (silent_) {
      // Wait for the client to give up.
      while (::poll(&pc, 1, 10000) > 0 && ::recv(c, buf, sizeof buf, 0) > 0) {
      }
    } else {
      ::send(c, response_.constData(), size_t(response_.size()), MSG_NOSIGNAL);
    }
    ::close(c);
  });
}

// The thread polls and accepts on fd_, so it has to end before the descriptor is closed.
RawListener::~RawListener() {
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) ::close(fd_);
}

// Blocks until the thread is done, which also makes its writes to received_ visible here. A second
// call finds nothing to join and returns the same bytes.
QByteArray RawListener::request() {
  if (thread_.joinable()) thread_.join();
  return received_;
}

// The socket is bound to learn a free port but never listens, and is closed before the port is
// returned.
quint16 closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

void writeSendingConfig(store::IniFile& ini, const QString& connectString, quint16 port,
                        std::initializer_list<std::pair<const char*, const char*>> more) {
  ini.write("connectstring", connectString);
  for (const auto& [k, v] : {std::pair{"smsuser", "shuolan"},
                             {"smspwd", "secret"},
                             {"smsid", "676766"},
                             {"smsqm", "【店】"},
                             {"fautosend", "1"},
                             {"smshost", "127.0.0.1"}})
    ini.write(k, QString::fromUtf8(v));
  for (const auto& [k, v] : more) ini.write(k, QString::fromUtf8(v));
  if (port != 0) ini.write("smsport", QString::number(port));
}

ThreadBeat::ThreadBeat(std::function<void()> onBeat) : onBeat_(std::move(onBeat)) {
  timer_.setInterval(10);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    // restart() returns the time since the previous beat and begins the next measurement. On an
    // idle thread that is about 10 ms; a call that blocks for 3000 ms shows up as a gap of about
    // 3000.
    worstGap_ = std::max(worstGap_, since_.restart());
    if (onBeat_) onBeat_();
  });
}

// The clock starts before the timer, since the first beat already reads it. The worst gap is not
// reset by a new start.
void ThreadBeat::start() {
  since_.start();
  timer_.start();
}
