#pragma once
#include <QByteArray>
#include <QString>

class QUdpSocket;

namespace gateway {

// Where datagrams for terminals go: the terminal port of an address, from the socket that owns the
// gateway port (the listening socket for replies and reminders, the download endpoint otherwise).
class TerminalSender {
 public:
  virtual ~TerminalSender() = default;
  // Sends one datagram; throws std::runtime_error when it cannot be sent.
  virtual void sendToTerminal(const QString& address, const QByteArray& datagram) = 0;
};

// Sends datagram from socket to port at address; throws std::runtime_error with the reason.
void sendDatagram(QUdpSocket& socket, const QString& address, quint16 port, const QByteArray& datagram);

}  // namespace gateway
