#include "common/message_box_operator.h"

#include <QApplication>
#include <QMessageBox>

namespace common {

namespace {

QMessageBox::Icon boxIcon(Operator::Icon icon) {
  switch (icon) {
    case Operator::Icon::Question: return QMessageBox::Question;
    case Operator::Icon::Warning: return QMessageBox::Warning;
    case Operator::Icon::Stop: return QMessageBox::Critical;
    case Operator::Icon::Information: break;
  }
  return QMessageBox::Information;
}

}  // namespace

bool MessageBoxOperator::confirm(const QString& caption, const QString& text, Icon icon) {
  QMessageBox box(boxIcon(icon), caption, text, QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
  box.setDefaultButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Ok;
}

void MessageBoxOperator::inform(const QString& caption, const QString& text, Icon icon) {
  QMessageBox box(boxIcon(icon), caption, text, QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

}  // namespace common
