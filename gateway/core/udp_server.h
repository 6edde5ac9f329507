#pragma once
#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>
#include <stdexcept>

#include "common/error_text.h"
#include "gateway/core/datagram_handler.h"

namespace gateway {

// The gateway port cannot be opened. what() is the operator's text: "端口 N 已被占用，无法开始采集"
// when another program holds the port, else the port and the system's reason.
class PortError : public common::OperatorError {
 public:
  PortError(quint16 port, bool inUse, const QString& reason);
  quint16 port() const { return port_; }
  bool inUse() const { return inUse_; }
  QString text() const { return QString::fromUtf8(what()); }

 private:
  quint16 port_;
  bool inUse_;
};

// The gateway's UDP endpoint, on the main thread: receives terminal requests on the gateway port
// and sends replies and device commands to the terminal port of an address from the same socket.
class UdpServer : public QObject, public TerminalSender {
  Q_OBJECT
 public:
  static constexpr qsizetype kMaxDatagram = 8192;
  // Datagrams handled in one turn of the event loop; the rest wait for the next turn, so that a
  // stream the gateway cannot keep up with never holds back the timers, the window or a lookup's
  // answer.
  static constexpr int kDatagramsPerTurn = 16;

  explicit UdpServer(quint16 terminalPort, QObject* parent = nullptr);

  // Every received datagram goes to this handler (none: received and dropped). The handler tells
  // this server when each is done, so it must not outlive the server.
  void setHandler(DatagramHandler* handler);

  // Listens on port at address (all addresses by default); throws PortError when it cannot bind.
  // Starting while listening leaves it as it is.
  void start(quint16 port, const QHostAddress& address = QHostAddress::Any);
  void stop();
  bool isListening() const { return socket_.state() == QAbstractSocket::BoundState; }
  quint16 localPort() const { return socket_.localPort(); }
  quint16 terminalPort() const { return terminalPort_; }
  void setTerminalPort(quint16 port) { terminalPort_ = port; }

  void sendToTerminal(const QString& address, const QByteArray& datagram) override;

 signals:
  // One received datagram has been dealt with (answered, replayed, dropped or failed).
  void datagramDone();

 private:
  void readPending();

  QUdpSocket socket_;
  quint16 terminalPort_;
  DatagramHandler* handler_ = nullptr;
};

}  // namespace gateway
