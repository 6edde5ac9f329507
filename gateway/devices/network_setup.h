#pragma once
#include <QString>

namespace gateway {

// What the operator types to give one terminal new network settings.
struct NetworkSetup {
  QString currentAddress;  // where the command goes
  QString newAddress;
  QString gateway;
  QString server;
};

// The terminal's command: new address, server and its port, gateway, subnet mask. The port is the
// one terminals know, whatever port the command leaves from.
QString networkSetupCommand(const NetworkSetup& s);

}  // namespace gateway
