// Both programs as their systemd units run them (Type=notify): the notify socket is a real
// AF_UNIX datagram socket here, the programs the built ones, the SMS gateway the stand-in. Each
// says READY only once it does its work, feeds the watchdog with a status line, and one that
// cannot work ends instead of looking healthy; --status says the same from the outside.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <cstring>

#include "store/config.h"
#include "store/schema.h"

namespace {

// The service manager's end of NOTIFY_SOCKET.
class NotifySocket {
 public:
  explicit NotifySocket(const QString& path) : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray p = path.toLocal8Bit();
    std::memcpy(a.sun_path, p.constData(), size_t(p.size()));
    ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~NotifySocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return ok_; }
  // Every message that arrives within ms, in order.
  QStringList receive(int ms) {
    QStringList got;
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, int(qMax<qint64>(deadline.remainingTime(), 1))) <= 0) break;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n > 0) got << QString::fromUtf8(buf, n);
    }
    return got;
  }

 private:
  QString path_;
  int fd_ = -1;
  bool ok_ = false;
};

quint16 freeUdpPort() {
  QUdpSocket s;
  s.bind(QHostAddress::LocalHost, 0);
  return s.localPort();
}

struct Run {
  int exitCode = -1;
  bool stillRunning = false;
  QStringList messages;
  QString err;
  QString status;  // --status while it ran: its exit code and line
};

}  // namespace

TEST(ServiceHealth, ReadyOnlyWhenWorkingAndStatusSaysTheSame) {
  QTemporaryDir dir;
  const QString db = dir.filePath("parlour.db");
  QProcess init;
  init.start(PARLOUR_DB_PATH, {"init", db});
  ASSERT_TRUE(init.waitForFinished(30000));
  QProcess sim;
  sim.start(SMSGATE_SIM_PATH, {"--port", "0"});
  ASSERT_TRUE(sim.waitForReadyRead(10000));
  const QString simPort =
      QRegularExpression("listening on 127\\.0\\.0\\.1:(\\d+)").match(QString::fromUtf8(sim.readAll())).captured(1);
  ASSERT_FALSE(simPort.isEmpty());
  const quint16 port = freeUdpPort();
  const struct {
    const char* name;
    const char* program;
    QList<std::pair<const char*, QString>> keys;
    bool ready;
    QString statusStart;  // the STATUS= text begins so
    QString statusCheck;  // --status while it runs: "0 " or "1 " and the start of its line
  } cases[] = {
      {"roomlink collecting",
       ROOMLINK_PATH,
       {{"autocj", "1"}, {"gatewayport", QString::number(port)}},
       true,
       QStringLiteral("collecting on %1, 0 datagrams today").arg(port),
       QStringLiteral("0 collecting on %1, 0 datagrams today").arg(port)},
      {"roomlink with collection off",
       ROOMLINK_PATH,
       {{"autocj", "0"}, {"gatewayport", QString::number(port)}},
       false,
       QStringLiteral("not collecting"),
       QStringLiteral("1 not collecting: nothing listens on UDP port %1").arg(port)},
      {"textpost sending",
       TEXTPOST_PATH,
       {{"smshost", "127.0.0.1"},
        {"smsport", simPort},
        {"smsuser", "shuolan"},
        {"smspwd", "secret"},
        {"smsid", "676766"},
        {"smsqm", QStringLiteral("【店】")},
        {"fautosend", "1"}},
       true,
       QStringLiteral("sending, 0 waiting"),
       QStringLiteral("0 sending, 0 waiting")},
      {"textpost without its password",
       TEXTPOST_PATH,
       {{"smshost", "127.0.0.1"},
        {"smsport", simPort},
        {"smsuser", "shuolan"},
        {"smsid", "676766"},
        {"smsqm", QStringLiteral("【店】")},
        {"fautosend", "1"}},
       false,
       QStringLiteral("not sending: 短信网关用户密码未设置，不能开启服务"),
       QStringLiteral("1 not running")},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString ini = dir.filePath(QStringLiteral("connect%1.ini").arg(round));
    const QString socketPath = dir.filePath(QStringLiteral("notify%1").arg(round++));
    store::IniFile file(ini);
    file.write("connectstring", QStringLiteral("Provider=SQLite;Data Source=") + db);
    for (const auto& [k, v] : c.keys) file.write(QString::fromLatin1(k), v);
    NotifySocket notify(socketPath);
    ASSERT_TRUE(notify.ok());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PARLOUR_KEY_FILE", dir.filePath("machine.key"));
    env.insert("PARLOUR_LOCK_DIR", dir.path());
    QProcessEnvironment unit = env;
    unit.insert("NOTIFY_SOCKET", socketPath);
    unit.insert("WATCHDOG_USEC", "400000");
    QProcess program;
    program.setProcessEnvironment(unit);
    program.start(QString::fromUtf8(c.program), {"--headless", "--config", ini});
    ASSERT_TRUE(program.waitForStarted());
    const QStringList messages = notify.receive(2500);
    QProcess status;
    status.setProcessEnvironment(env);
    status.start(QString::fromUtf8(c.program), {"--status", "--config", ini});
    ASSERT_TRUE(status.waitForFinished(20000));
    const QString statusLine =
        QString::number(status.exitCode()) + QLatin1Char(' ') +
        QString::fromUtf8(status.readAllStandardOutput() + status.readAllStandardError()).trimmed();
    EXPECT_TRUE(statusLine.startsWith(c.statusCheck)) << statusLine.toStdString();
    // One that cannot work has ended by itself; one that works runs on until it is told to stop.
    const bool running = !program.waitForFinished(c.ready ? 300 : 5000);
    if (running) {
      program.terminate();
      ASSERT_TRUE(program.waitForFinished(10000));
    }
    const QString err = QString::fromUtf8(program.readAllStandardError());
    ASSERT_FALSE(messages.isEmpty()) << err.toStdString();
    EXPECT_EQ(messages.first().startsWith(QStringLiteral("READY=1\n")), c.ready) << messages.first().toStdString();
    EXPECT_TRUE(messages.first().contains(QStringLiteral("STATUS=") + c.statusStart)) << messages.first().toStdString();
    if (c.ready) {
      EXPECT_TRUE(running);
      // 400 ms watchdog: fed every 200 ms from the event loop, with the status.
      EXPECT_GE(messages.filter(QStringLiteral("WATCHDOG=1\nSTATUS=") + c.statusStart).size(), 5)
          << messages.join('|').toStdString();
    } else {
      EXPECT_FALSE(running) << "a program that cannot work must not run on as if healthy";
      EXPECT_EQ(program.exitCode(), 3);
      EXPECT_TRUE(err.contains(c.statusStart)) << err.toStdString();
    }
  }
  sim.kill();
  sim.waitForFinished();
}

// A key the program cannot read (here a folder in its place, which no one reads as a file; in the
// field a key root made) ends the start with the reason instead of a gateway that answers no 09
// code step and a unit that stays "active". Nothing is changed in its place.
TEST(ServiceHealth, UnreadableKeyEndsTheStartWithTheReason) {
  QTemporaryDir dir;
  const QString db = dir.filePath("parlour.db");
  QProcess init;
  init.start(PARLOUR_DB_PATH, {"init", db});
  ASSERT_TRUE(init.waitForFinished(30000));
  const QString key = dir.filePath("machine.key");
  ASSERT_TRUE(QDir().mkdir(key));
  ASSERT_TRUE(QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  const QString ini = dir.filePath("connect.ini");
  store::IniFile file(ini);
  file.write("connectstring", QStringLiteral("Provider=SQLite;Data Source=") + db);
  file.write("autocj", "1");
  file.write("gatewayport", QString::number(freeUdpPort()));
  for (const char* program : {ROOMLINK_PATH, TEXTPOST_PATH}) {
    SCOPED_TRACE(program);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("PARLOUR_KEY_FILE");  // the key beside connect.ini, as the package has it
    env.insert("PARLOUR_LOCK_DIR", dir.path());
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QString::fromUtf8(program), {"--headless", "--config", ini});
    ASSERT_TRUE(p.waitForFinished(20000)) << "it ran on without its key";
    EXPECT_EQ(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("cannot read key file ") + key)) << err.toStdString();
    EXPECT_TRUE(QFileInfo(key).isDir()) << "the key's place is left alone";
  }
}
