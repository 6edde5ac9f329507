/*
 * Binds the download socket to the gateway port and sends its datagrams to the terminal port.
 */
#include "gateway/core/download_endpoint.h"

#include "common/error_text.h"

namespace gateway {

void DownloadEndpoint::open(quint16 port, const QHostAddress& address) {
  if (state() == QAbstractSocket::BoundState) return;
  if (!bind(address, port, QAbstractSocket::DontShareAddress)) {
    // Taken before close(), which clears the socket's error text.
    const QString reason = errorString();
    close();
    throw common::OperatorError(
        QStringLiteral("网关端口 %1 无法打开（%2）。如有 Roomlink 正在采集，请先在那里“关闭采集”。")
            .arg(port)
            .arg(reason));
  }
}

void DownloadEndpoint::sendToTerminal(const QString& address, const QByteArray& datagram) {
  sendDatagram(*this, address, terminalPort_, datagram);
}

}  // namespace gateway
