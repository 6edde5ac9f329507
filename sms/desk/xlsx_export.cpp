#include "sms/desk/xlsx_export.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <stdexcept>

#include "store/file_write.h"

namespace {

[[noreturn]] void fail(const QString& path, const char* what, lxw_error e) {
  throw std::runtime_error((path + QStringLiteral(": ") + QLatin1String(what) + QStringLiteral(": ") +
                            QString::fromUtf8(lxw_strerror(e)))
                               .toStdString());
}

void writeRow(lxw_worksheet* ws, lxw_row_t row, const QStringList& values, const QString& path) {
  for (qsizetype c = 0; c < values.size(); ++c) {
    if (values[c].isEmpty()) continue;  // an empty field is an empty cell
    const QByteArray utf8 = values[c].toUtf8();
    const lxw_error e = worksheet_write_string(ws, row, lxw_col_t(c), utf8.constData(), nullptr);
    if (e != LXW_NO_ERROR) fail(path, "cannot write a cell", e);
  }
}

}  // namespace

void writeXlsx(const QString& path, const SheetData& sheet, const Progress& progress) {
  // Phones and codes: readable by the owner only.
  file_write::Options owner;
  owner.mode = 0600;
  owner.keepMode = false;
  file_write::replaceWith(path, [&](const QString& temp) {
    const QByteArray file = QFile::encodeName(temp);
    lxw_workbook_options options{};
    options.constant_memory = 1;  // rows go out in order; a large list needs no more memory than one row
    lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
    if (!wb) throw std::runtime_error((path + QStringLiteral(": cannot create the workbook")).toStdString());
    const QByteArray name = sheet.sheetName.toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(wb, name.constData());
    try {
      if (!ws) throw std::runtime_error((path + QStringLiteral(": cannot add sheet ") + sheet.sheetName).toStdString());
      writeRow(ws, 0, sheet.titles, path);
      const int total = int(sheet.rows.size());
      for (int r = 0; r < total; ++r) {
        writeRow(ws, lxw_row_t(r + 1), sheet.rows[r], path);
        if (progress && (r + 1) % 500 == 0) progress(r + 1, total);
      }
    } catch (...) {
      workbook_close(wb);
      throw;
    }
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR) fail(path, "cannot write the file", e);
  }, owner);
  if (progress) progress(int(sheet.rows.size()), int(sheet.rows.size()));
}

QString exportFolder() {
  QString dir = qEnvironmentVariable("PARLOUR_EXPORT_DIR");
  bool ours = dir.isEmpty();
  if (ours) {
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty()) docs = QDir::homePath();
    dir = QDir(docs).filePath(QStringLiteral("Textpost"));
  }
  if (!QFileInfo::exists(dir)) ours = true;
  if (!QDir().mkpath(dir)) throw std::runtime_error(("cannot make the export folder " + dir).toStdString());
  // The files hold phones and codes: a folder of our own is its owner's alone.
  if (ours && !QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
    throw std::runtime_error(("cannot make the export folder " + dir + " private").toStdString());
  return dir;
}

QString exportPath(const QString& sheetName, const QDateTime& at) {
  const QDir dir(exportFolder());
  const QString stem = sheetName + QLatin1Char('-') + at.toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString path = dir.filePath(stem + QStringLiteral(".xlsx"));
  // Two exports within one second keep both files.
  for (int n = 2; QFile::exists(path); ++n) path = dir.filePath(stem + QStringLiteral("-%1.xlsx").arg(n));
  return path;
}
