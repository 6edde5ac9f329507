#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>

#include "common/operator.h"
#include "sms/desk/progress.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressDialog;
class QWidget;

namespace sms {

// Pieces every desk window shares: the error box, the plain box, key filters, progress.
namespace deskui {

// Caption of the plain message boxes.
QString plainCaption();
// The operator's text of a caught error (see common::operatorText; the SMS gateway's failures too).
// `written`: rows queued before the error, for work that goes in batches.
QString errorText(const std::exception& e, int written = 0);
// The program's general error box with the operator's text of the error; the reason goes to the log.
void showError(common::Operator& op, const QString& where, const std::exception& e, int written = 0);

// Digits and backspace only, typed or pasted; with maxLength > 0 a digit past it is dropped and
// `tooLong` shown. Shortcuts (Ctrl+A, Ctrl+C, Ctrl+V) work as usual.
void acceptDigitsOnly(QLineEdit* edit, common::Operator& op, int maxLength = 0, const QString& tooLong = {});

// A multi-line field of the desk: Tab and Shift+Tab move the focus, as in every other field (a tab
// character has no place in a message or a list of numbers).
QPlainTextEdit* newMemo(QWidget* parent, const QString& text = {});

// Reads the items of an editable drop-down afresh each time the operator enters it. The closed
// list handing the focus back is no new entry. A failing read goes to the error box.
void refillOnEntry(QComboBox* box, std::function<QStringList()> items, common::Operator& op, const QString& where);
// Puts `items` into the drop-down, keeping the text shown and the chosen item; unchanged items are
// left as they are, so a choice being made in the open list is never lost. Emits no signal.
void replaceItems(QComboBox* box, const QStringList& items);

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

}  // namespace sms
