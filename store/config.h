#pragma once
#include <QString>
#include <QStringList>

namespace store {

// connect.ini: one section "connect", values in GBK (UTF-8 when the file starts with a UTF-8
// byte-order mark, which is read past and kept), CRLF or LF line endings.
// Every read and write goes to the file, one key at a time, like the platform's INI routines.
class IniFile {
 public:
  explicit IniFile(QString path, QString section = QStringLiteral("connect"));

  const QString& path() const { return path_; }
  // The key's value, or def when the file, the section or the key is missing.
  QString read(const QString& key, const QString& def = {}) const;
  // Replaces the value or appends the key (creating file and section); every other line stays as it
  // was, byte for byte, line ends included. Written through file_write (temporary file, checked
  // writes, fsync, rename); where the folder takes no new file, the existing file is overwritten in
  // place. Throws std::runtime_error when the file cannot be written; the old file is then whole.
  void write(const QString& key, const QString& value);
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
