#pragma once
#include <QNetworkDatagram>
#include <QUdpSocket>

// A socket on the main thread that sends every datagram back where it came from: the floor of
// what loopback and the event loop cost, measured beside the gateway. With a reply size, the
// datagram goes back cut or padded to that many bytes, as large as the gateway's reply.
class BareEcho {
 public:
  explicit BareEcho(int replySize = 0) : replySize_(replySize) {
    socket_.bind(QHostAddress::LocalHost, 0);
    QObject::connect(&socket_, &QUdpSocket::readyRead, [this] {
      while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram d = socket_.receiveDatagram();
        QByteArray reply = d.data();
        if (replySize_ > 0) reply = reply.leftJustified(replySize_, ' ', true);
        socket_.writeDatagram(reply, d.senderAddress(), quint16(d.senderPort()));
      }
    });
  }
  quint16 port() const { return socket_.localPort(); }

 private:
  QUdpSocket socket_;
  int replySize_;
};
