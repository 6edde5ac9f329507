#pragma once
#include <QFileDevice>
#include <QString>
#include <exception>
#include <stdexcept>

namespace common {

inline const QString kDatabaseBusy =
    QStringLiteral("数据库正忙（另一个程序正在使用），等待后仍未轮到，本次没有写入任何内容。请稍后再试。");
inline const QString kDatabaseFailed = QStringLiteral("数据库操作失败，本次操作没有完成。详细原因已记入日志。");
inline const QString kNotDone = QStringLiteral("操作没有完成。详细原因已记入日志。");

// An error whose text is written for the operator already.
class OperatorError : public std::runtime_error {
 public:
  explicit OperatorError(const QString& text) : std::runtime_error(text.toStdString()) {}
  QString text() const { return QString::fromStdString(what()); }
};

// A file that could not be read or written; what() is the reason for the log.
class FileError : public std::runtime_error {
 public:
  enum Kind { Read, Write };
  FileError(Kind kind, const QString& path, const QString& reason);
  // From the device that failed (its error string is the reason).
  FileError(Kind kind, const QFileDevice& f);
  QString operatorText() const;

 private:
  Kind kind_;
  QString path_;
};

// What the operator's box says of a caught error: a busy database, a file, or a text written for
// the operator. SQL and English reasons never reach the box; they go to the log.
QString operatorText(const std::exception& e);

}  // namespace common
