#include "gateway/app/headless.h"
#include "common/print_line.h"

void StreamConsole::line(const QString& text) {
  common::printLine(out_, text);
  ++lines_;
}

bool HeadlessOperator::confirm(const QString& caption, const QString& text, Icon) {
  console_.line(QStringLiteral("[%1] %2 -> 取消 (headless)").arg(caption, text));
  return false;
}

void HeadlessOperator::inform(const QString& caption, const QString& text, Icon) {
  console_.line(QStringLiteral("[%1] %2").arg(caption, text));
}
