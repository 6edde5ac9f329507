#pragma once
#include <QString>

class QFileDialog;
class QWidget;

namespace common {

// The one file chooser of the windows. Qt's own dialog with an icon provider that names a file's
// type and icon by its name alone: Qt's default one reads every listed file to guess its type, and
// opening and closing the database's file, -wal or -shm drops this process's SQLite locks on it
// (another program's close then deletes the WAL still in use). Its sizes and dates are written in
// Chinese whatever the machine's locale. Starts in the user's documents, not the program's folder.
QFileDialog* makeFileChooser(QWidget* parent, const QString& caption, const QString& filter);

// Shows the chooser modally; the chosen file, or empty when cancelled.
QString chooseFileToRead(QWidget* parent, const QString& caption, const QString& filter);

}  // namespace common
