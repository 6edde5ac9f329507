/*
 * Runs the built roomlink program as a child process and judges it from outside: by its exit code,
 * its two output streams, the datagrams that reach a socket of the test and the rows left in the
 * database. Settings reach it through a connect.ini in a temporary folder, named with --config.
 * Runs that end by themselves go through roomlink(), which waits for them; a gateway that keeps
 * collecting is held in a QProcess and must be ended with terminate(). OneShot binds the
 * terminal's socket before it writes that port to connect.ini, so a receiver exists before the
 * first datagram is sent.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include "store/config.h"
#include "tests/support/dead_output.h"
#include "tests/support/gateway_harness.h"
#include "tests/support/temp_parlour.h"

namespace {

// exitCode is -1 after a crash, so a crash also passes a plain "not zero" check; the checks on err
// are what tell a refusal with a reason from a crash.
struct Outcome {
  int exitCode;
  QString out, err;
};

// Blocks for up to 20 seconds, so it suits only runs that end by themselves. Both streams are
// decoded as UTF-8 because the messages compared are Chinese.
Outcome roomlink(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(ROOMLINK_PATH), args);
  EXPECT_TRUE(p.waitForFinished(20000));
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

TEST(Headless, StartUpFailureSaysWhyAndExitsNonZero) {
  QTemporaryDir dir;
  store::IniFile notADatabase(dir.filePath(QStringLiteral("broken.ini")));
  QFile junk(dir.filePath(QStringLiteral("junk.db")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  // The junk needs content: SQLite takes an empty file for a new, empty database, while 4096 bytes
  // without its header are refused.
  junk.write(QByteArray(4096, 'j'));
  junk.close();
  notADatabase.write(QStringLiteral("connectstring"), QStringLiteral("Provider=SQLite;Data Source=") + junk.fileName());
  const struct {
    const char* name;
    QString config;
    const char* reason;
  } cases[] = {
      {"missing connect.ini", dir.filePath(QStringLiteral("missing.ini")), "connectstring is empty"},
      {"file that is not a database", notADatabase.path(), "junk.db"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = roomlink({QStringLiteral("--headless"), QStringLiteral("--config"), c.config});
    EXPECT_NE(r.exitCode, 0);
    // The general message has to be the first line; the particular reason may stand anywhere in
    // the error text.
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("连接数据库失败，请检查连接配置！\n"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String(c.reason))) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("数据采集已开启")));
  }
}

// The clock is set to 12:05:00 and runs on from there. The recorded time is compared only up to
// "12:0", which leaves almost five minutes for the exchange before the check would fail.
TEST(Headless, SetClockRunsTheWholeProgramFromThatMoment) {
  TempParlour parlour(true);
  store::IniFile ini(parlour.path(QStringLiteral("connect.ini")));
  ini.write(QStringLiteral("connectstring"), parlour.connectString());
  ini.write(QStringLiteral("autocj"), QStringLiteral("1"));
  ini.write(QStringLiteral("gatewayport"), QStringLiteral("18791"));
  // Replies go to this port, so roomterm has to listen on the same number below.
  ini.write(QStringLiteral("terminalport"), QStringLiteral("18792"));
  QProcess gateway;
  gateway.start(QStringLiteral(ROOMLINK_PATH), {QStringLiteral("--headless"), QStringLiteral("--config"), ini.path(),
                                                QStringLiteral("--clock"), QStringLiteral("2025-06-01 12:05:00")});
  ASSERT_TRUE(gateway.waitForStarted());
  QString out;
  // A datagram sent before the gateway has bound its port would be lost, so the terminal waits for
  // the line that says collection is on. The loop also ends after 10 seconds of silence or when
  // the program exits.
  while (!out.contains(QStringLiteral("数据采集已开启")) && gateway.waitForReadyRead(10000))
    out += QString::fromUtf8(gateway.readAllStandardOutput());
  EXPECT_TRUE(out.startsWith(QStringLiteral("时钟已设定为 2025-06-01 12:05:00\n"))) << out.toStdString();

  QProcess terminal;
  terminal.start(QStringLiteral(ROOMTERM_PATH),
                 {QStringLiteral("--gateway"), QStringLiteral("127.0.0.1:18791"), QStringLiteral("--listen"),
                  QStringLiteral("18792"), QStringLiteral("101#0#12#0#")});
  ASSERT_TRUE(terminal.waitForFinished(10000));
  EXPECT_EQ(terminal.exitCode(), 0);
  // The program is ended and waited for before its record is read from the database.
  gateway.terminate();
  ASSERT_TRUE(gateway.waitForFinished(10000));
  // The exchange record carries the set clock, and so does the database's getdate() for the replay check.
  EXPECT_TRUE(parlour.db->value(QStringLiteral("select fdatetime from zy_cmdata"))
                  .startsWith(QStringLiteral("2025-06-01 12:0")));
}

// Both cases use the SQL Server file. An unreadable clock must still be answered with the expected
// format, and not merely with the refusal that SQL Server gets.
TEST(Headless, SetClockIsRefusedOnSqlServerAndWhenUnreadable) {
  QTemporaryDir dir;
  store::IniFile server(dir.filePath(QStringLiteral("server.ini")));
  server.write(QStringLiteral("connectstring"),
               QStringLiteral("Provider=SQLOLEDB.1;User ID=sa;Initial Catalog=zydb;Data Source=192.0.2.1;Password=x"));
  const struct {
    const char* name;
    QString clock;
    const char* reason;
  } cases[] = {
      {"SQL Server keeps its own clock", "2025-06-01 12:05:00", "SQL Server"},
      {"not a date and time", "tomorrow noon", "yyyy-MM-dd HH:mm:ss"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = roomlink(
        {QStringLiteral("--headless"), QStringLiteral("--config"), server.path(), QStringLiteral("--clock"), c.clock});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QLatin1String(c.reason))) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("时钟已设定为")));
    // Without this message in the error text, the clock option was turned down before a failed
    // connection could be reported.
    EXPECT_FALSE(r.err.contains(QStringLiteral("连接数据库失败")));
  }
}

TEST(Headless, TakenGatewayPortIsNamedNotBlamedOnTheDatabase) {
  TempParlour p;
  QUdpSocket holder;  // another program on the gateway port
  // Port 0 lets the system pick a free port. The socket stays bound until the test ends, so the
  // port is still taken when roomlink tries it.
  ASSERT_TRUE(holder.bind(QHostAddress::Any, 0));
  store::IniFile ini(p.path(QStringLiteral("connect.ini")));
  ini.write(QStringLiteral("connectstring"), p.connectString());
  ini.write(QStringLiteral("autocj"), QStringLiteral("1"));
  ini.write(QStringLiteral("gatewayport"), QString::number(holder.localPort()));
  const Outcome r = roomlink({QStringLiteral("--headless"), QStringLiteral("--config"), ini.path()});
  EXPECT_NE(r.exitCode, 0);
  // The whole error text is compared, so an added line about the database would fail here.
  EXPECT_EQ(r.err, QStringLiteral("端口 %1 已被占用，无法开始采集\n").arg(holder.localPort()));
  EXPECT_FALSE(r.out.contains(QStringLiteral("数据采集已开启")));
}

namespace {

// A demo parlour whose rooms' terminal port is a socket of the test, and its connect.ini.
struct OneShot {
  OneShot() {
    ensureTestApplication();
    terminal.bind(QHostAddress::LocalHost, 0);
    ini.write(QStringLiteral("connectstring"), p.connectString());
    // A free port, since a one-shot action refuses to run while the gateway port is held.
    ini.write(QStringLiteral("gatewayport"), QString::number(freeUdpPort()));
    ini.write(QStringLiteral("terminalport"), QString::number(terminal.localPort()));
  }
  // The list is taken by value, so appending --config leaves the caller's arguments as they were.
  Outcome run(QStringList args) { return roomlink(args << QStringLiteral("--config") << ini.path()); }
  QList<QByteArray> received() {
    QList<QByteArray> out;
    // Reads until 300 ms pass without a datagram, so even an empty result costs that long. What
    // was sent while run() blocked is waiting in the socket's buffer.
    for (QByteArray d = awaitDatagram(terminal, 300); !d.isEmpty(); d = awaitDatagram(terminal, 300)) out << d;
    return out;
  }
  // Declared before ini, whose path lies in this parlour's folder.
  TempParlour p{true};
  store::IniFile ini{p.path(QStringLiteral("connect.ini"))};
  QUdpSocket terminal;
};

}  // namespace

TEST(Headless, MenuDownloadOnceFromTheCommandLine) {
  OneShot t;
  const Outcome r = t.run({QStringLiteral("--menu-download")});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains(QStringLiteral("数据采集关闭，可以开始项目下载\n"))) << r.out.toStdString();
  EXPECT_EQ(r.out.count(QStringLiteral("127.0.0.1免费商品项目-----发送成功-----")), 3);
  const QList<QByteArray> sent = t.received();
  // Fatal on a wrong count, because sent[0] is read next.
  ASSERT_EQ(sent.size(), 5);
  EXPECT_TRUE(sent[0].startsWith("z0#04#001002003004#"));
}

TEST(Headless, NetworkSetupOnceFromTheCommandLine) {
  OneShot t;
  const Outcome r = t.run({QStringLiteral("--network-setup"), QStringLiteral("127.0.0.1"), QStringLiteral("10.1.1.20"),
                           QStringLiteral("10.1.1.1"), QStringLiteral("10.1.1.2")});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains(QStringLiteral("IP地址设置成功"))) << r.out.toStdString();
  // The order differs from the command line: the second argument comes first, then the fourth, the
  // port 8080, the third and the mask. The first argument only says where the datagram goes.
  EXPECT_EQ(t.received(), QList<QByteArray>{"c0#10.1.1.20#10.1.1.2#8080#10.1.1.1#255.255.255.0#"});
}

TEST(Headless, OneShotRefusesWhileARunningGatewayHoldsItsPort) {
  OneShot t;
  QUdpSocket running;  // bound as the gateway's UDP server binds
  ASSERT_TRUE(running.bind(QHostAddress::Any, 0));
  // Replaces the free port written by the constructor with the one that is held.
  t.ini.write(QStringLiteral("gatewayport"), QString::number(running.localPort()));
  const QStringList actions[] = {
      {QStringLiteral("--menu-download")},
      {QStringLiteral("--network-setup"), QStringLiteral("127.0.0.1"), QStringLiteral("10.1.1.20"),
       QStringLiteral("10.1.1.1"), QStringLiteral("10.1.1.2")},
  };
  for (const QStringList& a : actions) {
    SCOPED_TRACE(a.first().toStdString());
    const Outcome r = t.run(a);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("请先在那里“关闭采集”"))) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("IP地址设置成功")));
    // The refusal must come before anything is sent: a terminal that got half a download would not
    // show in the messages.
    EXPECT_TRUE(t.received().isEmpty());
  }
}

// `roomlink --headless | head`: standard output is a pipe whose reader has gone. Every datagram is
// still answered, the program ends only when told, and the failed write is logged once, not once
// per line.
TEST(Headless, ClosedStandardOutputEndsNothing) {
  OneShot t;
  t.ini.write(QStringLiteral("autocj"), QStringLiteral("1"));
  QProcess gateway;
  ASSERT_TRUE(startWithDeadStandardOutput(gateway, QStringLiteral(ROOMLINK_PATH),
                                          {QStringLiteral("--headless"), QStringLiteral("--config"), t.ini.path()}));

  const quint16 port = quint16(t.ini.read(QStringLiteral("gatewayport")).toUInt());
  QByteArray reply;
  // Standard output is dead, so readiness can't be read from it. The request is repeated every 100
  // ms, up to 100 times, and the loop gives up early if the program has ended.
  for (int i = 0; i < 100 && reply.isEmpty() && gateway.state() == QProcess::Running; ++i) {
    t.terminal.writeDatagram("100#0#12#0#", QHostAddress::LocalHost, port);
    reply = awaitDatagram(t.terminal, 100);
  }
  ASSERT_FALSE(reply.isEmpty()) << "no answer; stderr: " << gateway.readAllStandardError().toStdString();
  // Further requests after the first answer show that the failed write did not stop the gateway
  // from serving.
  for (const char* request : {"101#0#12#0#", "102#0#12#0#", "103#0#12#0#"}) {
    SCOPED_TRACE(request);
    t.terminal.writeDatagram(request, QHostAddress::LocalHost, port);
    EXPECT_TRUE(awaitDatagram(t.terminal, 5000).startsWith(QByteArray(request) + "f0#"));
  }
  // Checked before terminate(), so that the normal exit below is known to be the answer to it.
  EXPECT_EQ(gateway.state(), QProcess::Running);
  gateway.terminate();
  ASSERT_TRUE(gateway.waitForFinished(10000));
  EXPECT_EQ(gateway.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(gateway.exitCode(), 0);
  const QString err = QString::fromUtf8(gateway.readAllStandardError());
  EXPECT_EQ(err.count(QStringLiteral("standard output")), 1) << err.toStdString();
}
