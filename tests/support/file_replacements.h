#pragma once
#include <QString>

// Counts the times a file is put in place by a rename (a whole-file replacement) in its folder,
// from the creation of this object on (inotify).
class FileReplacements {
 public:
  explicit FileReplacements(const QString& file);
  ~FileReplacements();
  FileReplacements(const FileReplacements&) = delete;
  FileReplacements& operator=(const FileReplacements&) = delete;
  // Renames onto the file so far; -1 when the folder could not be watched.
  int count();

 private:
  int fd_ = -1;
  QString name_;
  int seen_ = 0;
};
