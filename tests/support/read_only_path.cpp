/*
 * Takes write access away from a path in the constructor and gives it back in the destructor. Root
 * goes through the immutable attribute, other users through the mode bits; ok_ records whether
 * there is anything to undo.
 */
#include "tests/support/read_only_path.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

ReadOnlyPath::ReadOnlyPath(QString path) : path_(std::move(path)) {
  if (geteuid() == 0) {
    ok_ = immutable_ = setImmutable(true);
    return;
  }
  struct stat st {};
  if (stat(QFile::encodeName(path_).constData(), &st) != 0) {
    why_ = QString::fromLocal8Bit(std::strerror(errno));
    return;
  }
  modeBefore_ = st.st_mode & 07777;
  // Clears the three write bits and keeps the rest: 0644 becomes 0444.
  ok_ = chmod(QFile::encodeName(path_).constData(), modeBefore_ & ~0222u) == 0;
  if (!ok_) why_ = QString::fromLocal8Bit(std::strerror(errno));
}

ReadOnlyPath::~ReadOnlyPath() {
  if (!ok_) return;
  if (immutable_)
    setImmutable(false);
  else
    chmod(QFile::encodeName(path_).constData(), modeBefore_);
}

bool ReadOnlyPath::setImmutable(bool on) {
  // Read access is enough for the ioctl, and an immutable file could not be opened for writing
  // when the attribute has to come off.
  const int fd = open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why_ = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  if (!done) why_ = QStringLiteral("immutable attribute: ") + QString::fromLocal8Bit(std::strerror(errno));
  close(fd);
  return done;
}
