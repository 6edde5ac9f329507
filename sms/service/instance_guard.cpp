#include "sms/service/instance_guard.h"

#include <QDir>

QString InstanceGuard::lockPath(const QString& name) {
  const QString dir = qEnvironmentVariableIsEmpty("PARLOUR_LOCK_DIR") ? QDir::tempPath()
                                                                      : qEnvironmentVariable("PARLOUR_LOCK_DIR");
  return QDir(dir).filePath(name + QStringLiteral(".lock"));
}

InstanceGuard::InstanceGuard(const QString& name) : path_(lockPath(name)), lock_(std::make_unique<QLockFile>(path_)) {
  // Never stale by age: the copy holding it may run for months. A dead holder is detected by its process id.
  lock_->setStaleLockTime(0);
  acquired_ = lock_->tryLock(0);
}

QString alreadyRunningText() { return QStringLiteral("朔岚足浴短信平台已经运行！请勿重复运行"); }
