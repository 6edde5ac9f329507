#pragma once
#include <QStringList>

namespace textpost {

// The desk's queueing work without a desktop:
//   textpost --import NUMBERS_FILE --text TEXT
//   textpost --group-send --member-type TYPE|全部对象 --text TEXT
//   textpost --business-report [--send]
//   textpost --export live|query FILE.xlsx [--from yyyy-MM-dd] [--to yyyy-MM-dd]
// each with an optional --config FILE. Runs the same domain code as the dialogs, prints what it
// queued or wrote, and needs no single-instance lock: it never sends anything itself.
bool isDeskCommand(const QStringList& args);
// The exit code: 0 done, 1 failed (reason on standard error), 2 wrong command line.
int runDeskCommand(const QStringList& args);

}  // namespace textpost
