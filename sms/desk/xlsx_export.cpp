/*
 * Writes a list to an .xlsx file through libxlsxwriter and chooses where it goes. exportPath finds
 * an unused name in the folder that exportFolder prepares; writeXlsx fills a temporary file, which
 * store::file_write then puts in the place of the target. Library errors and standard exceptions
 * met while writing reach the caller as common::FileError with the target path, not the temporary
 * one.
 */
#include "sms/desk/xlsx_export.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <stdexcept>

#include "common/error_text.h"
#include "store/file_write.h"

namespace sms {

namespace {

[[noreturn]] void fail(const QString& path, const char* what, lxw_error e) {
  throw common::FileError(common::FileError::Write, path,
                          QLatin1String(what) + QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(e)));
}

// Counts the cells cut to what a spreadsheet cell holds.
void writeRow(lxw_worksheet* ws, lxw_row_t row, const QStringList& values, const QString& path, int* cut) {
  for (qsizetype c = 0; c < values.size(); ++c) {
    if (values[c].isEmpty()) continue;  // an empty field is an empty cell
    QString value = values[c];
    // The limit counts characters, not UTF-16 units: cut whole characters.
    if (value.size() > kMaxCellChars) {
      // The size test before this is a cheap first pass, as a text never has more characters than
      // UTF-16 units. 20000 emoji make 40000 units, so they get here, but are 20000 characters and
      // stay whole.
      QList<uint> chars = value.toUcs4();
      if (chars.size() > kMaxCellChars) {
        chars.resize(kMaxCellChars);
        value = QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), chars.size());
        ++*cut;
      }
    }
    const QByteArray utf8 = value.toUtf8();
    const lxw_error e = worksheet_write_string(ws, row, lxw_col_t(c), utf8.constData(), nullptr);
    if (e != LXW_NO_ERROR) fail(path, "cannot write a cell", e);
  }
}

}  // namespace

int writeXlsx(const QString& path, const SheetData& sheet, const Progress& progress) {
  int cut = 0;
  // Phones and codes: readable by the owner only.
  store::file_write::Options owner;
  owner.mode = 0600;
  owner.keepMode = false;
  try {
    store::file_write::replaceWith(
        path,
        [&](const QString& temp) {
          const QByteArray file = QFile::encodeName(temp);
          lxw_workbook_options options{};
          options.constant_memory = 1;  // rows go out in order; a large list needs no more memory than one row
          lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
          if (!wb) throw std::runtime_error((path + QStringLiteral(": cannot create the workbook")).toStdString());
          const QByteArray name = sheet.sheetName.toUtf8();
          lxw_worksheet* ws = workbook_add_worksheet(wb, name.constData());
          try {
            // Tested inside the try, so that the workbook is closed when the sheet is refused as
            // well.
            if (!ws)
              throw std::runtime_error((path + QStringLiteral(": cannot add sheet ") + sheet.sheetName).toStdString());
            // Titles take row 0 and must go first: with constant_memory the library flushes a row
            // once a later one begins and accepts nothing more for it. List row r therefore lands
            // in sheet row r + 1.
            writeRow(ws, 0, sheet.titles, path, &cut);
            const int total = int(sheet.rows.size());
            for (int r = 0; r < total; ++r) {
              writeRow(ws, lxw_row_t(r + 1), sheet.rows[r], path, &cut);
              // With 1200 rows this reports 500 and 1000; the call after the file is in place
              // reports 1200.
              if (progress && (r + 1) % 500 == 0) progress(r + 1, total);
            }
          } catch (...) {
            // Closing also frees the workbook. Its result is dropped, because the error already
            // under way is the one to report.
            workbook_close(wb);
            throw;
          }
          // The library packs the .xlsx only at this point, so a full disk may show up here after
          // each cell was accepted.
          const lxw_error e = workbook_close(wb);
          if (e != LXW_NO_ERROR) fail(path, "cannot write the file", e);
        },
        owner);
  } catch (const common::FileError&) {
    // Passed on unchanged, ahead of the general branch, so that a reason built by fail is not
    // wrapped a second time.
    throw;
  } catch (const std::exception& e) {
    throw common::FileError(common::FileError::Write, path, QString::fromUtf8(e.what()));
  }
  if (progress) progress(int(sheet.rows.size()), int(sheet.rows.size()));
  return cut;
}

QString exportFolder() {
  QString dir = qEnvironmentVariable("PARLOUR_EXPORT_DIR");
  // Decides whether the rights are set below. A folder that PARLOUR_EXPORT_DIR names and that
  // already exists keeps the rights it has.
  bool ours = dir.isEmpty();
  if (ours) {
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty()) docs = QDir::homePath();
    dir = QDir(docs).filePath(QStringLiteral("Textpost"));
  }
  // Has to be asked before mkpath, after which the folder exists in either case.
  if (!QFileInfo::exists(dir)) ours = true;
  if (!QDir().mkpath(dir))
    throw common::FileError(common::FileError::Write, dir, QStringLiteral("cannot make the export folder"));
  // The files hold phones and codes: a folder of our own is its owner's alone.
  if (ours && !QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
    throw common::FileError(common::FileError::Write, dir, QStringLiteral("cannot make the export folder private"));
  return dir;
}

QString exportPath(const QString& sheetName, const QDateTime& at) {
  // Not a mere lookup: this creates the folder when needed and throws if it cannot.
  const QDir dir(exportFolder());
  const QString stem = sheetName + QLatin1Char('-') + at.toString(QStringLiteral("yyyyMMdd-HHmmss"));
  // The plain name is tried first, then the endings -2, -3 and so on until one is free.
  QString path = dir.filePath(stem + QStringLiteral(".xlsx"));
  // Two exports within one second keep both files.
  for (int n = 2; QFile::exists(path); ++n) path = dir.filePath(stem + QStringLiteral("-%1.xlsx").arg(n));
  return path;
}

QString cutCellsNote(int cut) {
  // Empty for 0, so the note can be appended without a test.
  if (cut == 0) return {};
  return QStringLiteral("; %1 cell(s) longer than %2 characters cut to fit").arg(cut).arg(kMaxCellChars);
}

}  // namespace sms
