#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "sms/desk/progress.h"

namespace sms {

// A list as the spreadsheet gets it: one sheet named after the list, the column titles in row 1,
// one row per list row, every value as text.
struct SheetData {
  QString sheetName;  // "DBGrid1" live list, "DBGrid2" received list, "DBGrid3" query list
  QStringList titles;
  QList<QStringList> rows;
};

// Characters a spreadsheet cell holds.
inline constexpr int kMaxCellChars = 32767;

// Writes an .xlsx file readable by its owner only (0600), whole or not at all (file_write); throws
// common::FileError with the reason. `progress` runs every few hundred rows. A value longer than a
// cell holds is cut to kMaxCellChars; returns the number of cells cut.
int writeXlsx(const QString& path, const SheetData& sheet, const Progress& progress = {});
// "; N cell(s) cut ..." for the result line, empty when none was cut.
QString cutCellsNote(int cut);

// Where the desk puts its exports: $PARLOUR_EXPORT_DIR, else the user's documents folder
// followed by "Textpost". A folder it makes, and the documents one always, is set to 0700.
QString exportFolder();
// SHEET-yyyyMMdd-HHmmss.xlsx in the export folder.
QString exportPath(const QString& sheetName, const QDateTime& at);  // never an existing file

}  // namespace sms
