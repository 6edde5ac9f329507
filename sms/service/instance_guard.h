#pragma once
#include <QString>

namespace sms {

// One Textpost per machine: an exclusive flock on a lock file at a fixed place, held for the whole
// run. The kernel releases it when the process ends in any way, so a copy that died leaves nothing
// that blocks the next start, whoever ran it. The folder is $PARLOUR_LOCK_DIR when set, else
// /run/lock, else /var/lock (the machine's lock folders, the same for every user and TMPDIR),
// and the temporary folder only where neither exists. A folder given (the package's state folder,
// shared by the service and the staff's windows) comes before all of these. The file is made
// readable and writable by its group: a lock left by one member is taken by any other once no
// copy holds it.
class InstanceGuard {
 public:
  static constexpr char kName[] = "朔岚足浴短信平台";
  static QString lockPath(const QString& name, const QString& folder = {});

  explicit InstanceGuard(const QString& name = QString::fromUtf8(kName), const QString& folder = {});
  ~InstanceGuard();
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;

  // False when another copy holds the lock (or the lock file cannot be opened: why() says so).
  bool acquired() const { return acquired_; }
  QString path() const { return path_; }
  QString why() const { return why_; }

 private:
  QString path_;
  QString why_;
  int fd_ = -1;
  bool acquired_ = false;
};

// The message a second copy shows before it ends.
QString alreadyRunningText();

}  // namespace sms
