#include "gateway/core/terminal_sender.h"

#include <QHostAddress>
#include <QUdpSocket>
#include <stdexcept>

void sendDatagram(QUdpSocket& socket, const QString& address, quint16 port, const QByteArray& datagram) {
  const QHostAddress to(address);
  if (to.isNull()) throw std::runtime_error(QStringLiteral("not an address: %1").arg(address).toStdString());
  if (socket.writeDatagram(datagram, to, port) != datagram.size())
    throw std::runtime_error(
        QStringLiteral("sending to %1:%2: %3").arg(address).arg(port).arg(socket.errorString()).toStdString());
}
