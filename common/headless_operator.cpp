/*
 * Stands in for a person at the screen: passes each box to the line sink, logs it, and answers a
 * question with the value fixed at construction.
 */
#include "common/headless_operator.h"

namespace common {

namespace {

const char* iconName(Operator::Icon icon) {
  switch (icon) {
    case Operator::Icon::Question: return "question";
    case Operator::Icon::Warning: return "warning";
    case Operator::Icon::Stop: return "stop";
    case Operator::Icon::Information: break;
  }
  return "information";
}

}  // namespace

bool HeadlessOperator::confirm(const QString& caption, const QString& text, Icon icon) {
  // The three-argument arg() fills its places in one pass, so a "%1" inside the caption or text
  // stays as it is.
  line_(QStringLiteral("[%1] %2 -> %3").arg(caption, text, answerMark_));
  qCInfo(log_).noquote() << "question:" << caption << text << "| answer taken:" << (safeAnswer_ ? "OK" : "Cancel")
                         << "| icon:" << iconName(icon);
  return safeAnswer_;
}

void HeadlessOperator::inform(const QString& caption, const QString& text, Icon icon) {
  line_(QStringLiteral("[%1] %2").arg(caption, text));
  qCInfo(log_).noquote() << "message:" << caption << text << "| icon:" << iconName(icon);
}

}  // namespace common
