#pragma once
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "tests/support/scripted_operator.h"

// While alive, closes every real message box the windows show (OK, or Cancel when told) and keeps
// "caption|text" of each.
class BoxCloser : public QObject {
 public:
  explicit BoxCloser(bool ok = true);
  bool ok = true;
  QStringList seen;

 private:
  void poll();
  QTimer timer_;
};

// Runs `act` on the first modal dialog of the type (a staticMetaObject) that shows, once.
void whenDialogShows(const QMetaObject& type, std::function<void(QWidget*)> act);

// The sheets of an .xlsx file read back by openpyxl: sheet name, then one line per row with the
// cells joined by '|' (an empty cell as nothing).
QStringList readXlsx(const QString& path);

// Writes a file in GBK, CR LF after each line.
void writeGbkLines(const QString& path, const QStringList& lines);

class QComboBox;
// Picks `item` from the open list of a drop-down as a person does: focus into the box, the list
// opened with a click on its arrow, then a click on the item or Down until it is current and Enter.
void chooseFromList(QComboBox* box, const QString& item, bool withKeyboard);

class QLineEdit;
// Puts `text` on the clipboard and pastes it into the field through its own context menu.
void pasteFromContextMenu(QLineEdit* edit, const QString& text);
// The digits-only fields: shortcuts work, and a paste by Ctrl+V or the context menu is filtered
// like typed keys. Checks with gtest; `tooLong` is expected after a paste past maxLength (0: none).
void checkDigitFieldShortcutsAndPaste(QLineEdit* edit, QStringList& boxes, int maxLength, const QString& tooLong);
