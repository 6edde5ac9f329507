/*
 * Helpers that work real Qt widgets, message boxes and files for the desk tests. A modal box or
 * dialog holds up the code that opened it, so two of the helpers poll with a timer, which still
 * fires in the dialog's own event loop. Others send mouse, key and menu events and wait for the
 * widget to react. A step that can't be carried out throws `std::runtime_error`, while the digit
 * field check reports through gtest.
 */
#include "tests/sms/desk_support.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "store/gbk.h"

BoxCloser::BoxCloser(bool answerOk) : ok(answerOk) {
  connect(&timer_, &QTimer::timeout, this, &BoxCloser::poll);
  timer_.start(10);
}

// Hidden boxes are skipped, so one that was already answered is not recorded again while it still
// exists. Caption and text are noted before the click that closes the box.
void BoxCloser::poll() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box || !box->isVisible()) continue;
    seen << box->windowTitle() + QLatin1Char('|') + box->text();
    // A box without the wanted button, such as one with Yes and No, is answered with its first
    // button instead.
    QAbstractButton* b = box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel);
    if (!b) b = box->buttons().value(0);
    b->click();
  }
}

// Call it before the code that opens the dialog, since that call may not return until the dialog
// closes. `type` is kept by reference, which suits a staticMetaObject because it lives as long as
// the program.
void whenDialogShows(const QMetaObject& type, std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, timer, [timer, &type, act] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !type.cast(w)) return;
    // Stopped before `act` runs: `act` may run the event loop itself, and another tick would start
    // it a second time.
    timer->stop();
    timer->deleteLater();
    act(w);
  });
  timer->start(10);
}

// A row of 1, nothing and x comes back as "1||x". Blank output lines are dropped, so an empty row
// of a one-column sheet is missing from the result, while one of two columns stays as "|".
QStringList readXlsx(const QString& path) {
  // Debian's python3, where python3-openpyxl lives, before any other python3 on PATH.
  const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                           : QStringLiteral("python3");
  const char* script =
      "import sys, openpyxl\n"
      "wb = openpyxl.load_workbook(sys.argv[1])\n"
      "for ws in wb.worksheets:\n"
      "    print(ws.title)\n"
      "    for row in ws.iter_rows(values_only=True):\n"
      "        print('|'.join('' if v is None else str(v) for v in row))\n";
  QProcess p;
  p.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), path});
  // Also true when python could not be started at all; the error text of the script goes into the
  // exception.
  if (!p.waitForFinished(30000) || p.exitCode() != 0)
    throw std::runtime_error("openpyxl could not read " + path.toStdString() + ": " +
                             p.readAllStandardError().toStdString());
  return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void writeGbkLines(const QString& path, const QStringList& lines) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + path.toStdString());
  for (const QString& l : lines) f.write(store::gbk::encode(l) + "\r\n");
}

void chooseFromList(QComboBox* box, const QString& item, bool withKeyboard) {
  box->window()->activateWindow();
  if (!QTest::qWaitForWindowActive(box->window())) throw std::runtime_error("the window did not become active");
  // Six pixels from the right edge is the arrow, which opens the list even where a click on the
  // text would not.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
  QAbstractItemView* view = box->view();
  if (!QTest::qWaitFor([view] { return view->isVisible(); }, 2000)) throw std::runtime_error("the list did not open");
  // A release right after the press that opened the list is taken as part of that click.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  const int row = box->findText(item);
  if (row < 0) throw std::runtime_error("no item " + item.toStdString());
  if (withKeyboard) {
    // The limit on key presses ends the loop if Down no longer moves the current row.
    for (int guard = 0; view->currentIndex().row() != row && guard < box->count() + 1; ++guard)
      QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
  } else {
    // The view gives the item's rectangle in viewport coordinates, so the click has to go to the
    // viewport and not to the view.
    const QModelIndex at = view->model()->index(row, box->modelColumn(), view->rootIndex());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
  }
  if (!QTest::qWaitFor([view] { return !view->isVisible(); }, 2000)) throw std::runtime_error("the list did not close");
  QTest::qWait(20);
}

void pasteFromContextMenu(QLineEdit* edit, const QString& text) {
  // Set before the menu is built, because the paste entry is enabled only when there is something
  // to paste.
  QGuiApplication::clipboard()->setText(text);
  QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(4, 4), edit->mapToGlobal(QPoint(4, 4)));
  QApplication::sendEvent(edit, &ev);
  QWidget* menu = QApplication::activePopupWidget();
  if (!menu) throw std::runtime_error("no context menu");
  QAction* paste = nullptr;
  // The entry's text may go on with a tab and the shortcut, so only its beginning is compared, in
  // Qt's own translation.
  for (QAction* a : menu->actions())
    if (a->text().startsWith(QLineEdit::tr("&Paste"))) paste = a;
  if (!paste) throw std::runtime_error("no paste entry in the context menu");
  paste->trigger();
  menu->close();
}

// `boxes` must be empty on entry, since a filtered paste may not raise a message. The clipboard is
// overwritten on the way.
void checkDigitFieldShortcutsAndPaste(QLineEdit* edit, QStringList& boxes, int maxLength, const QString& tooLong) {
  edit->window()->activateWindow();
  edit->setFocus();
  edit->setText("1380");
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(edit->selectedText(), "1380") << "Ctrl+A";
  QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "1380") << "Ctrl+C";
  QGuiApplication::clipboard()->setText("138-0000 0000");
  edit->clear();
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit->text(), "13800000000") << "Ctrl+V";
  edit->clear();
  pasteFromContextMenu(edit, "电话 139 1234 5678");
  EXPECT_EQ(edit->text(), "13912345678") << "context menu";
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" / ").toStdString();
  if (maxLength == 0) return;
  edit->clear();
  pasteFromContextMenu(edit, "1391234567890");
  // With a maxLength of 11, the 13 pasted digits are cut to "13912345678" and exactly one box
  // appears.
  EXPECT_EQ(edit->text(), QStringLiteral("1391234567890").left(maxLength));
  EXPECT_EQ(boxes, QStringList{"系统提示|" + tooLong});
  // Leaves the list empty again, so the caller can check the next field with it.
  boxes.clear();
}
