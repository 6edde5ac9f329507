#pragma once
#include <QByteArray>
#include <QString>
#include <QUdpSocket>
#include <memory>
#include <ostream>

#include "gateway/core/console.h"
#include "gateway/core/context.h"
#include "gateway/core/datagram_handler.h"
#include "gateway/core/settings.h"
#include "gateway/core/udp_server.h"
#include "tests/support/scripted_operator.h"
#include "tests/support/temp_parlour.h"

// The handler runs on the event loop; a test binary without its own application gets one.
void ensureTestApplication();
// A loopback UDP port free a moment ago, for gatewayport (which takes no 0).
quint16 freeUdpPort();
// Pumps the event loop until a datagram is waiting on the socket; "" after timeoutMs.
QByteArray awaitDatagram(QUdpSocket& socket, int timeoutMs = 2000);

// The real gateway on loopback: its UDP server on 127.0.0.1 at an ephemeral port, the real command
// table, and a "terminal" socket on another ephemeral port that stands in as the terminal port.
struct GatewayHarness {
  explicit GatewayHarness(TempParlour& p, gateway::GatewaySettings s = {});
  // With a command table of the test's own instead of the real one; it must outlive the harness.
  GatewayHarness(TempParlour& p, gateway::GatewaySettings s, const gateway::CommandTable& table);
  ~GatewayHarness();

  // Sends a request (GBK bytes) from the terminal socket and returns the first datagram that comes
  // back; "" when nothing comes within timeoutMs (or at once when the gateway handled the request
  // without replying). Datagrams left over from earlier exchanges are discarded first.
  QByteArray send(const QByteArray& request, int timeoutMs = 2000);
  // The same, with the request given as text and encoded to GBK.
  QByteArray send(const QString& requestUtf, int timeoutMs = 2000);
  // A further datagram to the terminal (a second reply, a device command); "" after timeoutMs.
  QByteArray nextDatagram(int timeoutMs = 2000);

  quint16 gatewayPort() const { return server->localPort(); }

  gateway::MemoryConsole console;
  ScriptedOperator op;
  gateway::GatewaySettings settings;
  gateway::Context ctx;
  std::unique_ptr<QUdpSocket> terminal;
  std::unique_ptr<gateway::UdpServer> server;
  std::unique_ptr<gateway::DatagramHandler> handler;
};

// Readable test failures for texts and datagrams.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toStdString() << '"'; }
