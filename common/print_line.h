#pragma once
#include <QString>
#include <cstdio>

namespace common {

// One UTF-8 line to a stream, flushed at once so pipes and logs see it as it happens.
void printLine(std::FILE* f, const QString& text);

}  // namespace common
