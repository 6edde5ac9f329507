/*
 * Mounts a small tmpfs, fills it with numbered filler files and removes them again. The counter
 * fillers_ links the filling methods with makeRoom, which rebuilds the names from it; dir_ and ok_
 * tell the destructor what to take down.
 */
#include "tests/support/tiny_filesystem.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

QString lastError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Once per process: mounts made from here on are this process's own and go away with it.
void privateMounts() {
  // The static runs this once. Making the whole tree private after the unshare stops later mounts
  // from spreading back to the parent namespace.
  static const bool done = [] {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  }();
  (void)done;
}

}  // namespace

TinyFilesystem::TinyFilesystem(const char* options) {
  if (::geteuid() != 0) {
    why_ = QStringLiteral("mounting a tmpfs needs root");
    return;
  }
  privateMounts();
  // mkdtemp writes the final name over the X's, so this buffer holds the real path from then on.
  QByteArray tmpl = QFile::encodeName(QDir::tempPath()) + "/tinyfs-XXXXXX";
  if (!::mkdtemp(tmpl.data())) {
    why_ = QStringLiteral("mkdtemp: ") + lastError();
    return;
  }
  dir_ = QFile::decodeName(tmpl);
  if (::mount("tmpfs", tmpl.constData(), "tmpfs", 0, options) != 0) {
    // The error text is taken before rmdir, which could overwrite errno.
    why_ = QStringLiteral("cannot mount a tmpfs here: ") + lastError();
    ::rmdir(tmpl.constData());
    // An empty dir_ tells the destructor that nothing is left to remove.
    dir_.clear();
    return;
  }
  ok_ = true;
}

TinyFilesystem::~TinyFilesystem() {
  if (dir_.isEmpty()) return;
  const QByteArray d = QFile::encodeName(dir_);
  // The unmount comes first because a mount point cannot be removed; detaching works even while
  // files are still open.
  if (ok_) ::umount2(d.constData(), MNT_DETACH);
  ::rmdir(d.constData());
}

QString TinyFilesystem::path(const QString& name) const {
  return name.isEmpty() ? dir_ : dir_ + QLatin1Char('/') + name;
}

bool TinyFilesystem::put(const QString& name, const QByteArray& bytes) const {
  QFile f(path(name));
  // The flush makes a full disk show here, while the result can still be returned.
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

void TinyFilesystem::fillBlocks() {
  const QByteArray name = QFile::encodeName(path(QStringLiteral("filler-%1").arg(fillers_++)));
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const QByteArray block(4096, 'f');
  while (::write(fd, block.constData(), size_t(block.size())) > 0) {
  }
  // A last partial page may still fit.
  while (::write(fd, "f", 1) > 0) {
  }
  ::close(fd);
}

void TinyFilesystem::fillInodes() {
  for (;;) {
    const QByteArray name = QFile::encodeName(path(QStringLiteral("filler-%1").arg(fillers_)));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ::close(fd);
    // Counted only after a successful create, so the name that failed is the next one tried.
    ++fillers_;
  }
}

void TinyFilesystem::makeRoom() {
  for (int i = 0; i < fillers_; ++i) QFile::remove(path(QStringLiteral("filler-%1").arg(i)));
  fillers_ = 0;
}

QStringList TinyFilesystem::leftOver() const {
  QStringList names = QDir(dir_).entryList(QDir::Files | QDir::Hidden | QDir::System);
  names.removeIf([](const QString& n) { return n.startsWith(QLatin1String("filler-")); });
  return names;
}
