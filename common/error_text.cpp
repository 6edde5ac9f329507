/*
 * Turns a caught exception into the text for the operator's box, chosen by its dynamic type:
 * database, file, ready-made text, or a general line for the rest.
 */
#include "common/error_text.h"

#include <QFileInfo>

#include "store/db.h"

namespace common {

FileError::FileError(Kind kind, const QString& path, const QString& reason)
    : std::runtime_error(((kind == Read ? QStringLiteral("cannot read ") : QStringLiteral("cannot write ")) + path +
                          QStringLiteral(": ") + reason)
                             .toStdString()),
      kind_(kind),
      path_(path) {}

FileError::FileError(Kind kind, const QFileDevice& f) : FileError(kind, f.fileName(), f.errorString()) {}

QString FileError::operatorText() const {
  if (kind_ == Write) return QStringLiteral("无法写入文件 %1（磁盘已满、文件夹只读或没有写入权限）。").arg(path_);
  // Looked up when the text is asked for, not when the read failed: a file that has appeared since
  // is reported as unreadable, not as missing.
  if (!QFileInfo::exists(path_)) return QStringLiteral("找不到文件 %1。").arg(path_);
  return QStringLiteral("无法读取文件 %1（没有读取权限或文件已损坏）。").arg(path_);
}

QString operatorText(const std::exception& e) {
  if (const auto* db = dynamic_cast<const store::DbError*>(&e)) return db->busy() ? kDatabaseBusy : kDatabaseFailed;
  if (const auto* file = dynamic_cast<const FileError*>(&e)) return file->operatorText();
  if (const auto* own = dynamic_cast<const OperatorError*>(&e)) return own->text();
  return kNotDone;
}

}  // namespace common
