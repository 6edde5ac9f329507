#pragma once
class QCoreApplication;

namespace common {

// SIGINT and SIGTERM end the run through the event loop, so everything is closed in order.
void quitOnSignals(QCoreApplication& app);

// A write to a pipe whose reader has gone (`roomlink --headless | head`) fails with EPIPE instead
// of ending the program with SIGPIPE. quitOnSignals and the line printer set it.
void ignoreBrokenPipes();

}  // namespace common
