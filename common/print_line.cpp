#include "common/print_line.h"

namespace common {

void printLine(std::FILE* f, const QString& text) {
  std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), f);
  std::fflush(f);
}

}  // namespace common
