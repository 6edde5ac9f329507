#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "sms/desk/progress.h"

// A list as the spreadsheet gets it: one sheet named after the list, the column titles in row 1,
// one row per list row, every value as text.
struct SheetData {
  QString sheetName;  // "DBGrid1" live list, "DBGrid2" received list, "DBGrid3" query list
  QStringList titles;
  QList<QStringList> rows;
};

// Writes an .xlsx file readable by its owner only (0600), whole or not at all (file_write); throws
// std::runtime_error with the reason. `progress` runs every few hundred rows.
void writeXlsx(const QString& path, const SheetData& sheet, const Progress& progress = {});

// Where the desk puts its exports: $PARLOUR_EXPORT_DIR, else the user's documents folder
// followed by "Textpost". A folder it makes, and the documents one always, is set to 0700.
QString exportFolder();
// SHEET-yyyyMMdd-HHmmss.xlsx in the export folder.
QString exportPath(const QString& sheetName, const QDateTime& at);  // never an existing file
