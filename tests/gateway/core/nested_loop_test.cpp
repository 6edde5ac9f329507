#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <QUdpSocket>

#include "gateway/core/reply.h"
#include "gateway/service/gateway_service.h"
#include "store/config.h"
#include "tests/support/gateway_harness.h"

namespace {

// Collects the warnings of the running test (the "left open" rollback among them).
QStringList* warnings = nullptr;
void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (warnings && type >= QtWarningMsg) warnings->append(text);
}

// "00" writes its row, then sits in a nested event loop (as a modal box or a wait would) before it
// answers; "01" writes its row and answers at once.
const gateway::CommandTable& slowAndQuick() {
  static const gateway::CommandTable table = {
      {QStringLiteral("00"),
       [](gateway::Context& ctx, const gateway::Request&) {
         ctx.db.exec(QStringLiteral("insert into zy_yycmd (fh, fcmd) values ('101', 'slow')"));
         QEventLoop loop;
         QTimer::singleShot(400, &loop, &QEventLoop::quit);
         loop.exec();
         return gateway::accepted(QStringLiteral("slow"));
       }},
      {QStringLiteral("01"),
       [](gateway::Context& ctx, const gateway::Request&) {
         ctx.db.exec(QStringLiteral("insert into zy_yycmd (fh, fcmd) values ('101', 'quick')"));
         return gateway::accepted(QStringLiteral("quick"));
       }},
  };
  return table;
}

}  // namespace

// A nested event loop inside a command's unit reaches neither another datagram nor a timer tick:
// the second datagram is handled after the first one's commit and reply, the scheduler's tick is put
// off, and no "left open" rollback ends the running unit.
TEST(NestedLoop, InsideAUnitRunsNoOtherUnitAndNoTick) {
  ensureTestApplication();
  TempParlour p(true);
  store::IniFile ini(p.path(QStringLiteral("connect.ini")));
  ini.write(QStringLiteral("connectstring"), p.connectString());
  ini.write(QStringLiteral("gatewayport"), QString::number(freeUdpPort()));
  QUdpSocket terminal;
  ASSERT_TRUE(terminal.bind(QHostAddress::LocalHost, 0));
  ini.write(QStringLiteral("terminalport"), QString::number(terminal.localPort()));
  gateway::MemoryConsole console;
  ScriptedOperator op;
  gateway::GatewayService service(p.programClock, console, op, slowAndQuick());
  service.setListenAddress(QHostAddress::LocalHost);
  ASSERT_TRUE(service.startUp(ini, p.path(QStringLiteral("roomlink"))));
  service.startCollection();
  service.schedulerTimer().setInterval(5);  // due many times while the slow command waits
  service.schedulerTimer().start();
  int ticks = 0;
  QObject::connect(&service.schedulerTimer(), &common::TickTimer::ticked, [&ticks] { ++ticks; });

  QStringList seen;
  warnings = &seen;
  const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
  const quint16 port = service.udp().localPort();
  terminal.writeDatagram("101#0#00#0#", QHostAddress::LocalHost, port);
  QTimer::singleShot(100, [&] { terminal.writeDatagram("101#0#01#0#", QHostAddress::LocalHost, port); });
  const QByteArray first = awaitDatagram(terminal, 5000);
  const QByteArray second = awaitDatagram(terminal, 5000);
  qInstallMessageHandler(previous);
  warnings = nullptr;

  EXPECT_EQ(first, gateway::frameReply("101#0#00#0#", gateway::accepted(QStringLiteral("slow"))));
  EXPECT_EQ(second, gateway::frameReply("101#0#01#0#", gateway::accepted(QStringLiteral("quick"))));
  EXPECT_EQ(p.db->rows(QStringLiteral("select fcmd from zy_yycmd order by fid")),
            (QList<store::Row>{{"slow"}, {"quick"}}));
  EXPECT_EQ(p.db->rows(QStringLiteral("select fjscode, fstate from zy_cmdata order by fid")),
            (QList<store::Row>{{"101#0#00#0#", "发送成功"}, {"101#0#01#0#", "发送成功"}}));
  EXPECT_TRUE(seen.filter(QStringLiteral("left open")).isEmpty()) << seen.join(QLatin1Char('\n')).toStdString();
  EXPECT_FALSE(p.db->inTransaction());
  // The put-off ticks run again once the unit is over.
  QEventLoop settle;
  QTimer::singleShot(100, &settle, &QEventLoop::quit);
  settle.exec();
  EXPECT_GT(ticks, 0);
}
