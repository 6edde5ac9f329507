#include "sms/service/instance_guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace sms {

QString InstanceGuard::lockPath(const QString& name) {
  QString dir = qEnvironmentVariable("PARLOUR_LOCK_DIR");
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

InstanceGuard::InstanceGuard(const QString& name) : path_(lockPath(name)) {
  const QByteArray file = QFile::encodeName(path_);
  fd_ = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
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
