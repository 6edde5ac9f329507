/*
 * Shows questions and notices as modal message boxes over the active window, each call blocking
 * until the operator answers.
 */
#include "gateway/app/message_box_operator.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QMessageBox::Icon boxIcon(common::Operator::Icon icon) {
  switch (icon) {
    case common::Operator::Icon::Question: return QMessageBox::Question;
    case common::Operator::Icon::Warning: return QMessageBox::Warning;
    case common::Operator::Icon::Stop: return QMessageBox::Critical;
    case common::Operator::Icon::Information: break;
  }
  // Information leaves the switch by its break and gets its icon here.
  return QMessageBox::Information;
}

}  // namespace

bool MessageBoxOperator::confirm(const QString& caption, const QString& text, Icon icon) {
  QMessageBox box(boxIcon(icon), caption, text, QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
  // Closing the box with Escape counts as Cancel, so only OK gives true.
  return box.exec() == QMessageBox::Ok;
}

void MessageBoxOperator::inform(const QString& caption, const QString& text, Icon icon) {
  QMessageBox box(boxIcon(icon), caption, text, QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}
