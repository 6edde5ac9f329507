#pragma once
#include <QString>

namespace store {
class Clock;
class Db;
}  // namespace store

namespace roomlink {

// What a running Roomlink does, for systemd's STATUS and roomlink --status:
// "collecting on 8080, 1,234 datagrams today".
QString collectingStatus(store::Db& db, const store::Clock& clock, quint16 port);
// True when a program on this machine listens on the UDP port (/proc/net/udp and udp6).
bool udpPortInUse(quint16 port);

struct Health {
  bool healthy = false;
  QString line;  // the status line, or why it is not healthy
};
// roomlink --status: healthy while something collects on the gateway port, with today's count.
Health collectingHealth(store::Db& db, const store::Clock& clock, quint16 port);

}  // namespace roomlink
