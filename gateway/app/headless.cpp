#include "gateway/app/headless.h"

void StreamConsole::line(const QString& text) {
  std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), out_);
  std::fflush(out_);
  ++lines_;
}

bool HeadlessOperator::confirm(const QString& caption, const QString& text, Icon) {
  console_.line(QStringLiteral("[%1] %2 -> 取消 (headless)").arg(caption, text));
  return false;
}

void HeadlessOperator::inform(const QString& caption, const QString& text, Icon) {
  console_.line(QStringLiteral("[%1] %2").arg(caption, text));
}
