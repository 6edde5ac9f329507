#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QProcess>
#include <QUdpSocket>

#include "store/config.h"
#include "store/gbk.h"
#include "store/vocabulary/rooms.h"
#include "tests/support/gateway_harness.h"
#include "tests/support/temp_parlour.h"

namespace {

// Roomlink as installed, headless and collecting; PARLOUR_ABORT_AFTER_STATEMENT makes it die
// right after that statement of a datagram's transaction, as a kill at that write would.
struct Roomlink {
  QProcess process;
  Roomlink(const QString& config, int abortAfter) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (abortAfter > 0) env.insert(QStringLiteral("PARLOUR_ABORT_AFTER_STATEMENT"), QString::number(abortAfter));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ROOMLINK_PATH), {QStringLiteral("--headless"), QStringLiteral("--config"), config});
    QByteArray out;
    QDeadlineTimer until(15000);
    while (!out.contains("数据采集已开启") && !until.hasExpired() &&
           process.waitForReadyRead(int(until.remainingTime())))
      out += process.readAllStandardOutput();
    EXPECT_TRUE(out.contains("数据采集已开启")) << out.toStdString();
  }
  ~Roomlink() {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
    process.waitForFinished(5000);
  }
};

QByteArray exchange(QUdpSocket& terminal, quint16 gatewayPort, const QByteArray& request, int timeoutMs) {
  terminal.writeDatagram(request, QHostAddress::LocalHost, gatewayPort);
  if (!terminal.hasPendingDatagrams() && !terminal.waitForReadyRead(timeoutMs)) return {};
  return terminal.receiveDatagram().data();
}

}  // namespace

// A kill at any write of an open room leaves nothing of it: no bill, the room free, the bill
// counter where it was, no exchange record, no reply; and the next start opens the room.
TEST(CrashRecovery, KillAtAnyWriteOfAnOpeningLeavesTheRoomOpenable) {
  TempParlour p(true);
  QUdpSocket terminal;
  ASSERT_TRUE(terminal.bind(QHostAddress::LocalHost, 0));
  const quint16 gatewayPort = freeUdpPort();
  store::IniFile ini(p.path(QStringLiteral("connect.ini")));
  ini.write(QStringLiteral("connectstring"), p.connectString());
  ini.write(QStringLiteral("autocj"), QStringLiteral("1"));
  ini.write(QStringLiteral("gatewayport"), QString::number(gatewayPort));
  ini.write(QStringLiteral("terminalport"), QString::number(terminal.localPort()));
  const QByteArray open = "101#0#02#0#P0001#R0001#2#";
  auto value = [&](const char* sql) { return p.db->value(QString::fromUtf8(sql)); };

  int killedAt = 0;
  for (int n = 1; n <= 30; ++n) {
    SCOPED_TRACE(n);
    Roomlink roomlink(ini.path(), n);
    const QByteArray reply = exchange(terminal, gatewayPort, open, 3000);
    if (!roomlink.process.waitForFinished(1000)) {
      // The command has fewer statements than n: it ran whole, committed and answered.
      EXPECT_TRUE(store::gbk::decode(reply).contains(QStringLiteral("开房成功"))) << reply.toStdString();
      break;
    }
    killedAt = n;
    EXPECT_EQ(roomlink.process.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(reply, QByteArray()) << "no reply before the commit";
    EXPECT_EQ(value("select count(*) from zy_xfmain"), QStringLiteral("0"));
    EXPECT_EQ(value("select count(*) from zy_xfdroombed"), QStringLiteral("0"));
    EXPECT_EQ(value("select fstate from zy_room where fh = '101'"), store::room_state::kFree);
    EXPECT_EQ(value("select fmaxxfdid from zy_maxxfd"), QStringLiteral("100000"));
    EXPECT_EQ(value("select count(*) from zy_cmdata"), QStringLiteral("0"));
  }
  EXPECT_GE(killedAt, 4) << "the opening was killed at its lookup, its writes and its exchange record";
  EXPECT_EQ(value("select fstate from zy_room where fh = '101'"), store::room_state::kOccupied);
  EXPECT_EQ(value("select count(*) from zy_xfmain"), QStringLiteral("1"));
  EXPECT_EQ(value("select count(*) from zy_cmdata"), QStringLiteral("1"));
}
