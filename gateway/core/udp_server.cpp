#include "gateway/core/udp_server.h"

#include <QNetworkDatagram>
#include <stdexcept>

namespace gateway {

UdpServer::UdpServer(quint16 terminalPort, QObject* parent) : QObject(parent), terminalPort_(terminalPort) {
  connect(&socket_, &QUdpSocket::readyRead, this, &UdpServer::readPending);
}

namespace {

QString portErrorText(quint16 port, bool inUse, const QString& reason) {
  if (inUse) return QStringLiteral("端口 %1 已被占用，无法开始采集").arg(port);
  return QStringLiteral("端口 %1 无法打开，无法开始采集：%2").arg(port).arg(reason);
}

}  // namespace

// The base class is built before port_ and inUse_, so the text is made from the parameters.
PortError::PortError(quint16 port, bool inUse, const QString& reason)
    : common::OperatorError(portErrorText(port, inUse, reason)), port_(port), inUse_(inUse) {}

void UdpServer::start(quint16 port, const QHostAddress& address) {
  if (isListening()) return;
  if (!socket_.bind(address, port))
    throw PortError(port, socket_.error() == QAbstractSocket::AddressInUseError, socket_.errorString());
}

void UdpServer::stop() { socket_.close(); }

void UdpServer::setHandler(DatagramHandler* handler) {
  // The handler before may be gone already (the service makes the new one first): not touched.
  handler_ = handler;
  // A datagram parked for a look-up is done only once it has been answered.
  if (handler_) handler_->setDone([this] { emit datagramDone(); });
}

void UdpServer::sendToTerminal(const QString& address, const QByteArray& datagram) {
  sendDatagram(socket_, address, terminalPort_, datagram);
}

// Only this slot reads the socket, and each readyRead finds a datagram to read: a readyRead left
// without one would leave the socket's read notification off for good. Those left unread keep the
// socket readable, so the next turn of the event loop comes back here after what else is due.
void UdpServer::readPending() {
  for (int n = 0; n < kDatagramsPerTurn && socket_.hasPendingDatagrams(); ++n) {
    // One byte more than allowed tells an oversized datagram apart; it is dropped without a trace.
    const QNetworkDatagram d = socket_.receiveDatagram(kMaxDatagram + 1);
    if (!d.isValid()) break;
    if (d.data().size() <= kMaxDatagram && handler_) {
      QHostAddress from = d.senderAddress();
      bool mapped = false;
      const quint32 v4 = from.toIPv4Address(&mapped);  // a dual-stack socket reports IPv4 senders as ::ffff:a.b.c.d
      if (mapped) from = QHostAddress(v4);
      handler_->handle(d.data(), from.toString());
    } else {
      emit datagramDone();
    }
  }
}

}  // namespace gateway
