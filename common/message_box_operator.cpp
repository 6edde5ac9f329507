/*
 * Shows questions and messages as modal boxes over the active window, each widened first so that
 * its caption fits the title bar.
 */
#include "common/message_box_operator.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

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

// A short text makes a narrow box whose caption the title bar cuts ("信…台"): room for the
// caption beside the title bar's own buttons.
void fitCaption(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + MessageBoxOperator::kTitleBarExtra;
  // An item of no height in a new row across all columns gives the box a least width: a caption of
  // 90 px asks for 90 + 160 = 250 px. The layout owns the item.
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0, 1,
                grid->columnCount());
}

}  // namespace

bool MessageBoxOperator::confirm(const QString& caption, const QString& text, Icon icon) {
  QMessageBox box(boxIcon(icon), caption, text, QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
  box.setDefaultButton(QMessageBox::Cancel);
  fitCaption(box);
  // Escape and the title bar's close button count as Cancel here, so only OK itself gives true.
  return box.exec() == QMessageBox::Ok;
}

void MessageBoxOperator::inform(const QString& caption, const QString& text, Icon icon) {
  QMessageBox box(boxIcon(icon), caption, text, QMessageBox::Ok, QApplication::activeWindow());
  fitCaption(box);
  box.exec();
}

}  // namespace common
