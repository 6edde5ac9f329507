/*
 * Defines both programs' log categories and gets the text of the exception being handled by
 * rethrowing it.
 */
#include "common/log.h"

#include <exception>

Q_LOGGING_CATEGORY(lcRoomlink, "roomlink")
Q_LOGGING_CATEGORY(lcTextpost, "textpost")

namespace common {

QString currentReason() {
  try {
    throw;
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown exception");
  }
}

}  // namespace common
