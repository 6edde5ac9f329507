#pragma once
#include <QString>
#include <QStringList>
#include <utility>

namespace store {

// connect.ini: one section "connect", values in GBK (UTF-8 when the file starts with a UTF-8
// byte-order mark, which is read past and kept), CRLF or LF line endings.
// Every read goes to the file, like the platform's INI routines; a save of many keys is one write.
class IniFile {
 public:
  using Values = QList<std::pair<QString, QString>>;

  explicit IniFile(QString path, QString section = QStringLiteral("connect"));

  const QString& path() const { return path_; }
  // The key's value, or def when the file, the section or the key is missing.
  QString read(const QString& key, const QString& def = {}) const;
  // Replaces the value or appends the key (creating file and section); every other line stays as it
  // was, byte for byte, line ends included. Written through file_write (temporary file, checked
  // writes, fsync, rename); where the folder takes no new file, the existing file is overwritten in
  // place. Throws std::runtime_error when the file cannot be written; the old file is then whole.
  void write(const QString& key, const QString& value);
  // The keys in their order as one replacement of the whole file: all of them or, when the file
  // cannot be written, none. A key given twice keeps its last value.
  void write(const Values& values);
  // Lines that are neither blank, comment, section header nor key=value, and a missing section:
  // reported at start-up so a broken file does not hide behind defaults.
  QStringList problems() const;

 private:
  void writeWhole(const QByteArray& content);

  QString path_;
  QString section_;
};

// connect.ini beside the executable, or the file given with --config FILE.
QString configPathFromArgs(const QStringList& args);

}  // namespace store
