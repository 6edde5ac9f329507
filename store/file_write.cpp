/*
 * Replaces a file's content by building it in a temporary neighbour and renaming that over the
 * target. Both entry points take a stat snapshot of the target, which later steps use for mode,
 * owner and old size, then make the temporary, fill it, sync and close it, and publish it, in that
 * order. One gets the bytes from memory, the other from a callback that writes to a path. With the
 * matching option, the in-memory one overwrites the existing file instead when its folder refuses
 * the temporary.
 */
#include "store/file_write.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <QFile>
#include <QFileInfo>

namespace store {

namespace file_write {
namespace {

QString reason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// Callers pass a saved error number, because building the message can itself change errno. The
// text reads like "cannot write a.txt: rename: Permission denied".
[[noreturn]] void fail(const QString& path, const QString& what, int err) {
  throw std::runtime_error(QStringLiteral("cannot write %1: %2: %3").arg(path, what, reason(err)).toStdString());
}

// pwrite may take fewer bytes than asked, so the loop goes on from what was taken: of 10 bytes
// with 4 written, the next call sends 6 at offset at + 4. *err is set only on failure.
bool writeAll(int fd, const QByteArray& content, off_t at, int* err) {
  qsizetype done = 0;
  while (done < content.size()) {
    const ssize_t n = ::pwrite(fd, content.constData() + done, size_t(content.size() - done), at + done);
    if (n < 0) {
      // A signal interrupted the call before it wrote anything, so the same piece is tried again.
      if (errno == EINTR) continue;
      *err = errno;
      return false;
    }
    done += n;
  }
  return true;
}

struct Target {
  QString path;
  QByteArray native;
  QByteArray folder;
  bool exists = false;
  // Filled by stat, so its mode, owner and size mean something only when exists is true.
  struct stat old {};
};

Target targetOf(const QString& path) {
  Target t;
  t.path = path;
  t.native = QFile::encodeName(path);
  t.folder = QFile::encodeName(QFileInfo(path).absolutePath());
  t.exists = ::stat(t.native.constData(), &t.old) == 0;
  return t;
}

// A new temporary file beside the target, with the target's mode; -1 and errno when the folder
// takes none.
int makeTemp(const Target& t, const Options& o, QByteArray* tempPath) {
  *tempPath = t.folder + '/' + '.' + QFile::encodeName(QFileInfo(t.path).fileName()) + ".XXXXXX";
  // mkostemp replaces the X's inside tempPath itself, so the caller gets the real name back:
  // "connect.ini" becomes ".connect.ini." plus six characters.
  const int fd = ::mkostemp(tempPath->data(), O_CLOEXEC);
  if (fd < 0) return -1;
  // The mask drops the file type and keeps the permission bits: 0100640 becomes 0640. mkostemp
  // creates the file as 0600, so the mode has to be set explicitly, and fchmod ignores the umask.
  const mode_t mode = t.exists && o.keepMode ? (t.old.st_mode & 07777) : o.mode;
  if (::fchmod(fd, mode) != 0) {
    // close and unlink may overwrite errno, which the caller reads after the -1.
    const int err = errno;
    ::close(fd);
    ::unlink(tempPath->constData());
    errno = err;
    return -1;
  }
  // root keeps a file another account owns with that account (chown needs root anyway).
  if (t.exists && o.keepMode && ::geteuid() == 0) (void)!::fchown(fd, t.old.st_uid, t.old.st_gid);
  return fd;
}

void syncFolder(const Target& t) {
  // Makes the rename itself durable; a folder that cannot be opened for it changes nothing.
  const int dfd = ::open(t.folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  ::fsync(dfd);
  ::close(dfd);
}

// Renames the synced temporary over the target, or fails leaving the target as it was.
void publish(const Target& t, const Options& o, const QByteArray& tempPath) {
  int rc;
  // The earlier existence check can be outdated by now. RENAME_NOREPLACE makes the kernel check
  // and rename in one step, so a file created in between ends as EEXIST, not as a replaced file.
  if (o.mustBeNew)
    rc = ::renameat2(AT_FDCWD, tempPath.constData(), AT_FDCWD, t.native.constData(), RENAME_NOREPLACE);
  else
    rc = ::rename(tempPath.constData(), t.native.constData());
  if (rc != 0) {
    const int err = errno;
    ::unlink(tempPath.constData());
    if (err == EEXIST && o.mustBeNew) throw Exists(QStringLiteral("%1 exists already").arg(t.path).toStdString());
    fail(t.path, QStringLiteral("rename"), err);
  }
  syncFolder(t);
}

// Takes over the descriptor: it is closed on every path, so callers must not close it again. The
// sync has to come before the rename, or a crash could leave the new name on missing data.
bool finishFile(int fd, int* err) {
  if (::fsync(fd) != 0) {
    *err = errno;
    ::close(fd);
    return false;
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(fd) != 0) {
    *err = errno;
    return false;
  }
  return true;
}

// The old file overwritten in place: room for the new content first, so a full disk stops the
// write before the old content is touched.
void writeInPlace(const Target& t, const QByteArray& content, int folderErr) {
  const int fd = ::open(t.native.constData(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    fail(t.path, QStringLiteral("the folder takes no new file (%1) and the file opens not").arg(reason(folderErr)),
         err);
  }
  int err = 0;
  const off_t oldSize = t.old.st_size;
  if (content.size() > oldSize) {
    // posix_fallocate returns the error number and does not set errno. On failure the file may
    // already have grown, hence the cut back to oldSize.
    err = ::posix_fallocate(fd, 0, off_t(content.size()));
    if (err != 0) {
      (void)!::ftruncate(fd, oldSize);
      ::close(fd);
      fail(t.path, QStringLiteral("no room for the new content"), err);
    }
  }
  // Truncating last removes the tail of a longer old file: with 100 bytes replaced by 60, bytes 60
  // to 99 go.
  if (!writeAll(fd, content, 0, &err) || ::ftruncate(fd, off_t(content.size())) != 0) {
    // err is still 0 when the write succeeded and ftruncate failed, so only then is errno the
    // reason.
    if (err == 0) err = errno;
    ::close(fd);
    fail(t.path, QStringLiteral("writing in place"), err);
  }
  if (!finishFile(fd, &err)) fail(t.path, QStringLiteral("flush"), err);
}

}  // namespace

void replace(const QString& path, const QByteArray& content, const Options& options) {
  const Target t = targetOf(path);
  if (options.mustBeNew && t.exists) throw Exists(QStringLiteral("%1 exists already").arg(path).toStdString());
  QByteArray temp;
  const int fd = makeTemp(t, options, &temp);
  if (fd < 0) {
    const int err = errno;
    // Only refusals of permission or a read-only file system lead to the in-place write; a full
    // disk, for instance, fails here.
    if (options.inPlaceWhenFolderRefuses && t.exists && (err == EACCES || err == EPERM || err == EROFS))
      return writeInPlace(t, content, err);
    fail(path, QStringLiteral("cannot make a temporary file beside it"), err);
  }
  int err = 0;
  if (!writeAll(fd, content, 0, &err)) {
    ::close(fd);
    ::unlink(temp.constData());
    fail(path, QStringLiteral("write"), err);
  }
  if (!finishFile(fd, &err)) {
    ::unlink(temp.constData());
    fail(path, QStringLiteral("flush"), err);
  }
  publish(t, options, temp);
}

void replaceWith(const QString& path, const std::function<void(const QString& tempPath)>& produce,
                 const Options& options) {
  const Target t = targetOf(path);
  if (options.mustBeNew && t.exists) throw Exists(QStringLiteral("%1 exists already").arg(path).toStdString());
  QByteArray temp;
  const int made = makeTemp(t, options, &temp);
  // inPlaceWhenFolderRefuses is not consulted here: the producer needs a path of its own.
  if (made < 0) fail(path, QStringLiteral("cannot make a temporary file beside it"), errno);
  ::close(made);
  try {
    produce(QFile::decodeName(temp));
  } catch (...) {
    ::unlink(temp.constData());
    // The producer's own exception reaches the caller unchanged, whatever its type.
    throw;
  }
  int err = 0;
  // The producer wrote through its own handle, so the file is opened again just to sync it; fsync
  // covers the file's data whichever descriptor wrote it.
  const int fd = ::open(temp.constData(), O_RDWR | O_CLOEXEC);
  if (fd < 0 || !finishFile(fd, &err)) {
    if (fd < 0) err = errno;
    ::unlink(temp.constData());
    fail(path, QStringLiteral("flush"), err);
  }
  publish(t, options, temp);
}

}  // namespace file_write

}  // namespace store
