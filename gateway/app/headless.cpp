/*
 * Prints each console line to the stream and counts it.
 */
#include "gateway/app/headless.h"
#include "common/print_line.h"

namespace roomlink {

void StreamConsole::line(const QString& text) {
  common::printLine(out_, text);
  ++lines_;
}

}  // namespace roomlink
