#include "gateway/app/headless.h"
#include "common/print_line.h"

void StreamConsole::line(const QString& text) {
  common::printLine(out_, text);
  ++lines_;
}

bool HeadlessOperator::confirm(const QString& caption, const QString& text, Icon) {
  console_.line(QStringLiteral("[%1] %2 -> %3 (headless)").arg(caption, text, answer_ ? QStringLiteral("确定") : QStringLiteral("取消")));
  return answer_;
}

void HeadlessOperator::inform(const QString& caption, const QString& text, Icon) {
  console_.line(QStringLiteral("[%1] %2").arg(caption, text));
}
