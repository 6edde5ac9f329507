#pragma once
#include <QString>

// Makes a folder refuse new entries, or a file refuse writes, for the life of the object, also
// for root (the tests run as root, for whom mode bits mean nothing): the file system's immutable
// attribute when running as root (needs CAP_LINUX_IMMUTABLE and a file system that keeps it), the
// write bits otherwise. An immutable folder still lets its existing files be written in place.
class ReadOnlyPath {
 public:
  explicit ReadOnlyPath(QString path);
  ~ReadOnlyPath();
  ReadOnlyPath(const ReadOnlyPath&) = delete;
  ReadOnlyPath& operator=(const ReadOnlyPath&) = delete;

  // False when the path could not be made read-only; why() says what refused.
  bool ok() const { return ok_; }
  const QString& why() const { return why_; }

 private:
  bool setImmutable(bool on);

  QString path_;
  bool ok_ = false;
  bool immutable_ = false;
  unsigned modeBefore_ = 0;
  QString why_;
};
