/*
 * Sends one UDP datagram and reports a bad address or a failed send as an OperatorError.
 */
#include "gateway/core/terminal_sender.h"

#include <QHostAddress>
#include <QUdpSocket>
#include "common/error_text.h"

namespace gateway {

void sendDatagram(QUdpSocket& socket, const QString& address, quint16 port, const QByteArray& datagram) {
  // QHostAddress parses literal addresses and looks up no names, so a host name gives null.
  const QHostAddress to(address);
  if (to.isNull()) throw common::OperatorError(QStringLiteral("“%1”不是有效的 IP 地址").arg(address));
  if (socket.writeDatagram(datagram, to, port) != datagram.size())
    throw common::OperatorError(
        QStringLiteral("无法发送到 %1:%2（%3）").arg(address).arg(port).arg(socket.errorString()));
}

}  // namespace gateway
