/*
 * Prints one line as UTF-8 and flushes it at once.
 */
#include "store/print_line.h"

void printLine(std::FILE* f, const QString& text) {
  std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), f);
  std::fflush(f);
}
