#pragma once
class QCoreApplication;

namespace common {

// SIGINT and SIGTERM end the run through the event loop, so everything is closed in order.
void quitOnSignals(QCoreApplication& app);

}  // namespace common
