#include "tests/support/gateway_harness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QTimer>
#include <stdexcept>

#include "gateway/commands/command_table.h"
#include "store/gbk.h"

void ensureTestApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "gateway-test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

quint16 freeUdpPort() {
  QUdpSocket s;
  s.bind(QHostAddress::LocalHost, 0);
  return s.localPort();
}

QByteArray awaitDatagram(QUdpSocket& socket, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  // Each wait is bounded by the time left: a time-out that fires a little early, or a wake-up with
  // nothing to read, must never leave the loop running with no timer to end it.
  while (!socket.hasPendingDatagrams()) {
    const qint64 left = timeoutMs - clock.elapsed();
    if (left <= 0) break;
    QEventLoop loop;
    auto arrived = QObject::connect(&socket, &QUdpSocket::readyRead, &loop, &QEventLoop::quit);
    QTimer::singleShot(int(left), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(arrived);
  }
  return socket.hasPendingDatagrams() ? socket.receiveDatagram().data() : QByteArray();
}

GatewayHarness::GatewayHarness(TempParlour& p, gateway::GatewaySettings s)
    : GatewayHarness(p, std::move(s), gateway::commandTable()) {}

GatewayHarness::GatewayHarness(TempParlour& p, gateway::GatewaySettings s, const gateway::CommandTable& table)
    : settings(std::move(s)), ctx{*p.db, p.db->clock(), settings, console, &op} {
  ensureTestApplication();
  terminal = std::make_unique<QUdpSocket>();
  if (!terminal->bind(QHostAddress::LocalHost, 0))
    throw std::runtime_error("terminal socket: " + terminal->errorString().toStdString());
  settings.terminalPort = terminal->localPort();
  server = std::make_unique<gateway::UdpServer>(settings.terminalPort);
  handler = std::make_unique<gateway::DatagramHandler>(ctx, table, *server);
  server->setHandler(handler.get());
  server->start(0, QHostAddress::LocalHost);
}

GatewayHarness::~GatewayHarness() = default;

QByteArray GatewayHarness::send(const QString& requestUtf, int timeoutMs) {
  return send(store::gbk::encode(requestUtf), timeoutMs);
}

QByteArray GatewayHarness::send(const QByteArray& request, int timeoutMs) {
  QCoreApplication::processEvents();
  while (terminal->hasPendingDatagrams()) terminal->receiveDatagram();

  bool handled = false;
  QEventLoop loop;
  auto done = QObject::connect(server.get(), &gateway::UdpServer::datagramDone, &loop, [&] {
    handled = true;
    loop.quit();
  });
  auto arrived = QObject::connect(terminal.get(), &QUdpSocket::readyRead, &loop, &QEventLoop::quit);
  // A short repeating wake-up, so the loop never outlives its time-out (a single-shot timer may
  // fire a moment early and leave the next exec() without anything to end it).
  QTimer wake;
  wake.setInterval(10);
  QObject::connect(&wake, &QTimer::timeout, &loop, &QEventLoop::quit);
  wake.start();

  terminal->writeDatagram(request, QHostAddress::LocalHost, gatewayPort());
  QElapsedTimer clock;
  clock.start();
  while (!terminal->hasPendingDatagrams() && !handled && clock.elapsed() < timeoutMs) loop.exec();
  QObject::disconnect(done);
  QObject::disconnect(arrived);
  // The reply is written before the handler returns; on loopback it is already queued or a moment away.
  if (!terminal->hasPendingDatagrams() && handled) terminal->waitForReadyRead(50);
  return terminal->hasPendingDatagrams() ? terminal->receiveDatagram().data() : QByteArray();
}

QByteArray GatewayHarness::nextDatagram(int timeoutMs) { return awaitDatagram(*terminal, timeoutMs); }
