/*
 * Joins the settings into one '#'-separated c0 command; currentAddress is left out, being only the
 * destination.
 */
#include "gateway/devices/network_setup.h"

namespace gateway {

QString networkSetupCommand(const NetworkSetup& s) {
  return QStringLiteral("c0#") + s.newAddress + QLatin1Char('#') + s.server + QStringLiteral("#8080#") + s.gateway +
         QStringLiteral("#255.255.255.0#");
}

}  // namespace gateway
