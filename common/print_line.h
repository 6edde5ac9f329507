#pragma once
#include <QString>
#include <cstdio>

namespace common {

// One UTF-8 line to a stream, flushed at once so pipes and logs see it as it happens.
void printLine(std::FILE* f, const QString& text);

// A text from outside (a gateway reply, a message text) cut for a console line: at most maxChars
// characters, then "…(N bytes)" with the GBK size of the whole text. A broken gateway's megabytes
// stay in the database, not on the console.
QString clipped(const QString& text, qsizetype maxChars = 200);

}  // namespace common
