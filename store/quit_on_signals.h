#pragma once
class QCoreApplication;

// SIGINT and SIGTERM end the run through the event loop, so everything is closed in order.
void quitOnSignals(QCoreApplication& app);
