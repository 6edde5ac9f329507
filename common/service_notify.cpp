/*
 * Turns the program's state into datagrams for the service manager. Every message, from a direct
 * call or from the timer, goes through send, which opens a socket for that one datagram and closes
 * it again. The socket's name is read once, in the constructor; feedWatchdog stores what the
 * timer's handler needs and then starts the timer.
 */
#include "common/service_notify.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace common {

ServiceNotifier::ServiceNotifier(const QLoggingCategory& log, QObject* parent)
    : QObject(parent), log_(log), socket_(qgetenv("NOTIFY_SOCKET")) {
  connect(&timer_, &QTimer::timeout, this, [this] {
    QByteArray message = watchdog_ ? QByteArray("WATCHDOG=1\n") : QByteArray();
    if (statusNow_) message += "STATUS=" + statusNow_().toUtf8() + '\n';
    if (!message.isEmpty()) send(message);
  });
}

qint64 ServiceNotifier::watchdogUsec() {
  bool ok = false;
  const qint64 usec = qEnvironmentVariable("WATCHDOG_USEC").toLongLong(&ok);
  if (!ok || usec <= 0) return 0;
  // A watchdog set for another process (the main one of the unit) is not ours to feed.
  const QByteArray pid = qgetenv("WATCHDOG_PID");
  if (!pid.isEmpty() && pid.toLongLong() != qint64(::getpid())) return 0;
  return usec;
}

void ServiceNotifier::ready(const QString& status) { send("READY=1\nSTATUS=" + status.toUtf8() + '\n'); }

void ServiceNotifier::status(const QString& status) { send("STATUS=" + status.toUtf8() + '\n'); }

void ServiceNotifier::stopping() { send("STOPPING=1\n"); }

void ServiceNotifier::feedWatchdog(std::function<QString()> statusNow, int refreshMs) {
  if (!active()) return;
  statusNow_ = std::move(statusNow);
  const qint64 usec = watchdogUsec();
  watchdog_ = usec > 0;
  // Half the interval in milliseconds, capped by refreshMs: 30000000 µs gives 15000, so the
  // default 10000 wins.
  const qint64 ms = watchdog_ ? qMin<qint64>(usec / 2000, refreshMs) : refreshMs;
  // Under 2000 µs the division gives 0, which would make the timer fire on every pass of the event
  // loop.
  timer_.start(int(qMax<qint64>(ms, 1)));
}

bool ServiceNotifier::send(const QByteArray& message) {
  if (socket_.isEmpty()) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (size_t(socket_.size()) >= sizeof address.sun_path) {
    qCWarning(log_).noquote() << "NOTIFY_SOCKET is too long:" << socket_;
    return false;
  }
  std::memcpy(address.sun_path, socket_.constData(), size_t(socket_.size()));
  if (address.sun_path[0] == '@') address.sun_path[0] = '\0';  // an abstract name
  // Only the name's own bytes count: in an abstract name trailing zeros would be part of it and
  // the address would not match.
  const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(socket_.size()));
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    qCWarning(log_).noquote() << "notify socket:" << std::strerror(errno);
    return false;
  }
  const bool sent = ::sendto(fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&address), length) == message.size();
  // Logged before the close, which may change errno.
  if (!sent) qCWarning(log_).noquote() << "notify" << socket_ << ":" << std::strerror(errno);
  ::close(fd);
  return sent;
}

}  // namespace common
