#pragma once
#include <QObject>
#include <QString>
#include <exception>
#include <memory>

#include "sms/desk/progress.h"
#include "common/operator.h"

class QLineEdit;
class QProgressDialog;
class QWidget;

// Pieces every desk window shares: the error box, the plain box, key filters, progress.
namespace deskui {

// Caption of the plain message boxes.
QString plainCaption();
// The program's general error box with the error's text; the reason also goes to the log.
void showError(common::Operator& op, const QString& where, const std::exception& e);

// Digits and backspace only; with maxLength > 0 a digit past it is dropped and `tooLong` shown.
void acceptDigitsOnly(QLineEdit* edit, common::Operator& op, int maxLength = 0, const QString& tooLong = {});

// A progress window for long work, shown from the first batch on; events are processed at each
// step so the program's windows and timers go on.
class WorkProgress {
 public:
  WorkProgress(QWidget* parent, QString label);
  ~WorkProgress();
  Progress callback();

 private:
  QWidget* parent_;
  QString label_;
  std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace deskui
