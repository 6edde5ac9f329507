#pragma once
#include <QHostAddress>
#include <QUdpSocket>

#include "gateway/core/terminal_sender.h"

namespace gateway {

// The endpoint of the network setup and the menu download: bound to the gateway port while
// collection is off, sending to the terminal port. Starting collection closes it.
class DownloadEndpoint : public QUdpSocket, public TerminalSender {
  Q_OBJECT
 public:
  explicit DownloadEndpoint(QObject* parent = nullptr) : QUdpSocket(parent) {}

  // Binds to port at address unless already bound (then it stays as it is). The port is not shared,
  // so a running gateway that holds it is found out; throws std::runtime_error saying so.
  void open(quint16 port, const QHostAddress& address = QHostAddress::Any);
  void setTerminalPort(quint16 port) { terminalPort_ = port; }
  void sendToTerminal(const QString& address, const QByteArray& datagram) override;

 private:
  quint16 terminalPort_ = 180;
};

}  // namespace gateway
