/*
 * Runs the roomterm program as a child process against a gateway living in the test, and checks
 * its exit code and printed text. The gateway answers from the test's own event loop, so the
 * helper waits in a QEventLoop instead of blocking on the process. The harness terminal gives up
 * its port for the run and binds it again afterwards, which lets one harness serve several runs.
 */
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include "store/gbk.h"
#include "tests/support/gateway_harness.h"

namespace {

struct Outcome {
  int exitCode = -1;
  QString out;
};

// Runs roomterm against the in-process gateway, pumping the event loop so the gateway can answer.
Outcome roomterm(GatewayHarness& h, const QStringList& extra, const QByteArray& input = {}) {
  const quint16 listen = h.settings.terminalPort;
  h.terminal->close();  // roomterm takes the terminal port over
  QProcess p;
  QEventLoop loop;
  QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
  // Caps the wait at ten seconds, so a child that hangs cannot hold up the test run.
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  p.start(QStringLiteral(ROOMTERM_PATH),
          QStringList{QStringLiteral("--gateway"), QStringLiteral("127.0.0.1:%1").arg(h.gatewayPort()),
                      QStringLiteral("--listen"), QString::number(listen)} +
              extra);
  p.write(input);
  p.closeWriteChannel();
  // A child that could not be started emits no finished signal to end the loop, hence the state
  // test.
  if (p.state() != QProcess::NotRunning) loop.exec();
  h.terminal->bind(QHostAddress::LocalHost, listen);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput())};
}

}  // namespace

TEST(Roomterm, PrintsTheDecodedReplyOrNoReply) {
  TempParlour p(true);
  GatewayHarness h(p);
  const QString answer12 = QStringLiteral("101#0#12#0#f0#10101010101010101010#场内预约技师请直接下单") +
                           QString(89, QChar(0x3000)) + QStringLiteral("#\n");
  Outcome r = roomterm(h, {QStringLiteral("101#0#12#0#")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, answer12);
  EXPECT_EQ(p.db->value(QStringLiteral("select fjscode from zy_cmdata")), QStringLiteral("101#0#12#0#"));

  r = roomterm(h, {QStringLiteral("--timeout"), QStringLiteral("300"), QStringLiteral("101#0#99#0#")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, QStringLiteral("no reply\n"));

  r = roomterm(h, {QStringLiteral("--interactive"), QStringLiteral("--timeout"), QStringLiteral("300")},
               "102#0#12#0#\n102#0#30#0#\n");
  EXPECT_EQ(r.exitCode, 0) << "ends at end of input";
  // The two replies differ only in their head: mid(14) drops the 14 characters of
  // "101#0#12#0#f0#", and the new request's head takes their place.
  EXPECT_TRUE(r.out.endsWith(QStringLiteral("\n<< 127.0.0.1 102#0#12#0#f0#") + answer12.mid(14)))
      << r.out.toStdString();

  r = roomterm(h, {QStringLiteral("--timeout"), QStringLiteral("soon"), QStringLiteral("101#0#12#0#")});
  EXPECT_EQ(r.exitCode, 2);
}
