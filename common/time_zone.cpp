/*
 * Fills in TZ only when it is absent; even an empty value stays.
 */
#include "common/time_zone.h"

#include <QByteArray>
#include <QtGlobal>

namespace common {

void readTimeZoneOnce() {
  if (!qEnvironmentVariableIsSet("TZ")) qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
}

}  // namespace common
