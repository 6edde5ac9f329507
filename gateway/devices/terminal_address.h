#pragma once
#include <QByteArray>
#include <QString>

namespace gateway {

class TerminalSender;

// Sends a device command (GBK text, no framing) to the terminal at a room's stored address.
// An empty address sends nothing; so does a stored value that is not an address, whose reason
// goes to the log: either way the caller marks the command as done. Throws when sending fails.
// Returns whether a datagram went out.
bool sendToRoomTerminal(TerminalSender& sender, const QString& address, const QByteArray& datagram);
bool sendToRoomTerminal(TerminalSender& sender, const QString& address, const QString& command);

}  // namespace gateway
