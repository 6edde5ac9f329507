#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// A tiny tmpfs mounted on a fresh folder for the life of the object, to be filled up on purpose:
// a full disk, or one without inodes. Needs root (CAP_SYS_ADMIN); ok() is false where the test
// cannot mount, and why() says why. The process first moves into a mount namespace of its own
// when it may, so a test that dies leaves no mount behind either; the destructor unmounts.
class TinyFilesystem {
 public:
  explicit TinyFilesystem(const char* options = "size=64k,nr_inodes=8");
  ~TinyFilesystem();
  TinyFilesystem(const TinyFilesystem&) = delete;
  TinyFilesystem& operator=(const TinyFilesystem&) = delete;

  bool ok() const { return ok_; }
  const QString& why() const { return why_; }
  QString path(const QString& name = {}) const;

  // Writes a file of these bytes; false when the file system refuses.
  bool put(const QString& name, const QByteArray& bytes) const;
  // Takes every free block, or every free inode, with filler files.
  void fillBlocks();
  void fillInodes();
  // Removes the filler files again.
  void makeRoom();
  // Every file in the folder but the fillers, hidden ones (a temporary file) included.
  QStringList leftOver() const;

 private:
  QString dir_;
  bool ok_ = false;
  QString why_;
  int fillers_ = 0;
};
