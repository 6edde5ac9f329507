#pragma once
#include <QLoggingCategory>

// Where each program writes the reasons of the errors it catches (standard error when headless).
// The console lines of the programs stay as they are; these are for the people who run them.
Q_DECLARE_LOGGING_CATEGORY(lcRoomlink)
Q_DECLARE_LOGGING_CATEGORY(lcTextpost)

namespace common {

// The text of the exception being handled; call only inside a catch block.
QString currentReason();

}  // namespace common
