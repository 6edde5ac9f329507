#pragma once
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace common {

// systemd's notify protocol, spoken directly: one datagram per message to the AF_UNIX socket named
// by $NOTIFY_SOCKET (a path, or an abstract name after '@'). Outside a Type=notify unit (a shell,
// a test without the variable) nothing is sent and active() is false.
class ServiceNotifier : public QObject {
 public:
  // A message that cannot be sent is logged in log.
  explicit ServiceNotifier(const QLoggingCategory& log, QObject* parent = nullptr);

  bool active() const { return !socket_.isEmpty(); }
  // READY=1 with the status line: the program does what it is there for.
  void ready(const QString& status);
  void status(const QString& status);
  void stopping();
  // When the unit has a watchdog ($WATCHDOG_USEC, for this process), WATCHDOG=1 with the current
  // status (statusNow()) at half its interval, from a timer on the event loop: a loop that stops
  // stops feeding it and systemd restarts the unit. Without one, the status is still refreshed.
  void feedWatchdog(std::function<QString()> statusNow, int refreshMs = 10000);
  // The watchdog interval systemd asks for, 0 without one.
  static qint64 watchdogUsec();

 private:
  bool send(const QByteArray& message);

  const QLoggingCategory& log_;
  QByteArray socket_;
  QTimer timer_;
  std::function<QString()> statusNow_;
  bool watchdog_ = false;
};

}  // namespace common
