#pragma once
#include <QLockFile>
#include <QString>
#include <memory>

// One Textpost per machine: a lock file carrying the guard's name, held for the whole run.
// The folder is $PARLOUR_LOCK_DIR when set, else the system's temporary folder. A lock left by a
// copy that died is taken over.
class InstanceGuard {
 public:
  static constexpr char kName[] = "朔岚足浴短信平台";
  static QString lockPath(const QString& name);

  explicit InstanceGuard(const QString& name = QString::fromUtf8(kName));
  // False when another copy holds the lock (or the lock cannot be made).
  bool acquired() const { return acquired_; }
  QString path() const { return path_; }

 private:
  QString path_;
  std::unique_ptr<QLockFile> lock_;
  bool acquired_ = false;
};

// The message a second copy shows before it ends.
QString alreadyRunningText();
