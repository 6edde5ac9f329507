#pragma once
#include <QNetworkDatagram>
#include <QUdpSocket>

// A socket on the main thread that sends every datagram back where it came from: the floor of
// what loopback and the event loop cost, measured beside the gateway.
class BareEcho {
 public:
  BareEcho() {
    socket_.bind(QHostAddress::LocalHost, 0);
    QObject::connect(&socket_, &QUdpSocket::readyRead, [this] {
      while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram d = socket_.receiveDatagram();
        socket_.writeDatagram(d.data(), d.senderAddress(), quint16(d.senderPort()));
      }
    });
  }
  quint16 port() const { return socket_.localPort(); }

 private:
  QUdpSocket socket_;
};
