#include "gateway/devices/terminal_address.h"

#include <QHostAddress>

#include "common/log.h"
#include "gateway/core/terminal_sender.h"
#include "store/gbk.h"

namespace gateway {

bool sendToRoomTerminal(TerminalSender& sender, const QString& address, const QByteArray& datagram) {
  if (address.isEmpty()) return false;
  if (QHostAddress(address).isNull()) {
    // Retrying cannot help a mistyped address, and stopping here would hold back every room after it.
    qCWarning(lcRoomlink) << "not a terminal address, nothing sent to" << address;
    return false;
  }
  sender.sendToTerminal(address, datagram);
  return true;
}

bool sendToRoomTerminal(TerminalSender& sender, const QString& address, const QString& command) {
  return sendToRoomTerminal(sender, address, store::gbk::encode(command));
}

}  // namespace gateway
