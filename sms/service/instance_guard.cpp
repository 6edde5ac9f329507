#include "sms/service/instance_guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace sms {

QString InstanceGuard::lockPath(const QString& name, const QString& folder) {
  QString dir = qEnvironmentVariable("PARLOUR_LOCK_DIR");
  if (dir.isEmpty()) dir = folder;
  if (dir.isEmpty()) {
    dir = QDir::tempPath();
    for (const char* machineWide : {"/run/lock", "/var/lock"}) {
      if (QFileInfo(QString::fromLatin1(machineWide)).isDir()) {
        dir = QString::fromLatin1(machineWide);
        break;
      }
    }
  }
  return QDir(dir).filePath(QStringLiteral("textpost-") + name + QStringLiteral(".lock"));
}

InstanceGuard::InstanceGuard(const QString& name, const QString& folder) : path_(lockPath(name, folder)) {
  const QByteArray file = QFile::encodeName(path_);
  fd_ = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
  // The umask (0027 in the service) would keep the group from writing the pid of its next holder.
  struct stat st {};
  if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 0777) != 0660)
    (void)::fchmod(fd_, 0660);
  // Left by another user: not ours to write, but a lock needs only an open file.
  if (fd_ < 0 && errno == EACCES) fd_ = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    why_ = QStringLiteral("cannot open %1: %2").arg(path_, QString::fromLocal8Bit(std::strerror(errno)));
    return;
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    why_ = errno == EWOULDBLOCK
               ? QStringLiteral("%1 is held by a running copy").arg(path_)
               : QStringLiteral("cannot lock %1: %2").arg(path_, QString::fromLocal8Bit(std::strerror(errno)));
    return;
  }
  acquired_ = true;
  // Who holds it, for a person looking; the lock itself is the flock.
  const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
  if (::ftruncate(fd_, 0) == 0) {
    const ssize_t written = ::write(fd_, pid.constData(), size_t(pid.size()));
    (void)written;
  }
}

InstanceGuard::~InstanceGuard() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the flock
}

QString alreadyRunningText() { return QStringLiteral("朔岚足浴短信平台已经运行！请勿重复运行"); }

}  // namespace sms
