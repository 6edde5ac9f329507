#include "gateway/core/download_endpoint.h"

#include <stdexcept>

void DownloadEndpoint::open(quint16 port, const QHostAddress& address) {
  if (state() == QAbstractSocket::BoundState) return;
  if (!bind(address, port, QAbstractSocket::DontShareAddress)) {
    const QString reason = errorString();
    close();
    throw std::runtime_error(QStringLiteral("gateway port %1 cannot be opened (%2); if a Roomlink is collecting on "
                                            "it, stop collection there first")
                                 .arg(port)
                                 .arg(reason)
                                 .toStdString());
  }
}

void DownloadEndpoint::sendToTerminal(const QString& address, const QByteArray& datagram) {
  sendDatagram(*this, address, terminalPort_, datagram);
}
