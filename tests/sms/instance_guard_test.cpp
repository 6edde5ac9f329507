/*
 * Checks where the guard puts its lock file, that one holder shuts out others both across
 * processes and within one, and which permissions the file gets. The guard is steered through
 * environment variables and the umask, which belong to the whole process, so each test puts back
 * what it changed before the next one runs.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "sms/service/instance_guard.h"
#include "store/config.h"
#include "tests/support/temp_parlour.h"

namespace {

// Sets an environment variable for the scope (unset when value is null).
struct EnvScope {
  // A null value removes the variable, while an empty but non-null one sets it to empty. The old
  // state is saved before either happens.
  EnvScope(const char* name, const QByteArray& value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), before_(qgetenv(name)) {
    if (value.isNull())
      qunsetenv(name);
    else
      qputenv(name, value);
  }
  // had_ tells a variable that was unset from one that was set but empty; before_ alone could not.
  ~EnvScope() {
    if (had_)
      qputenv(name_, before_);
    else
      qunsetenv(name_);
  }
  // Only the pointer is kept, so the name must outlive the scope; the callers pass literals.
  const char* name_;
  bool had_;
  QByteArray before_;
};

}  // namespace

TEST(InstanceGuard, LockPlaceDoesNotFollowTheTemporaryFolder) {
  EnvScope noOverride("PARLOUR_LOCK_DIR", QByteArray());
  QTemporaryDir a, b;
  QString first, second;
  {
    EnvScope tmp("TMPDIR", QFile::encodeName(a.path()));
    first = sms::InstanceGuard::lockPath(QStringLiteral("probe"));
  }
  {
    EnvScope tmp("TMPDIR", QFile::encodeName(b.path()));
    second = sms::InstanceGuard::lockPath(QStringLiteral("probe"));
  }
  EXPECT_EQ(first, second);
  EXPECT_FALSE(first.startsWith(a.path())) << first.toStdString();
  // The exact path is checked only where this folder exists.
  if (QFileInfo(QStringLiteral("/run/lock")).isDir()) {
    EXPECT_EQ(first, QStringLiteral("/run/lock/textpost-probe.lock"));
  }
}

TEST(InstanceGuard, HeldByARunningCopyAndFreedWhenItIsKilled) {
  TempParlour p;
  store::IniFile ini(p.path("connect.ini"));
  ini.write("connectstring", p.connectString());
  // Set in this process, so the child inherits it and the guards built below look in the same
  // folder.
  EnvScope lockDir("PARLOUR_LOCK_DIR", QFile::encodeName(p.dir.path()));
  QProcess holder;
  holder.start(TEXTPOST, {"--headless", "--config", ini.path()});
  QByteArray out;
  QDeadlineTimer deadline(10000);
  while (!out.contains("Textpost headless: running") && !deadline.hasExpired() &&
         holder.state() != QProcess::NotRunning) {
    holder.waitForReadyRead(200);
    out += holder.readAllStandardOutput();
  }
  ASSERT_TRUE(out.contains("Textpost headless: running")) << out.constData();
  {
    sms::InstanceGuard second;
    EXPECT_FALSE(second.acquired());
    EXPECT_TRUE(second.why().contains(QStringLiteral("held by a running copy"))) << second.why().toStdString();
  }
  holder.kill();  // no clean-up of its own: the kernel drops the lock
  // The lock is free only once the process is really gone, so the next guard must not be tried
  // earlier.
  ASSERT_TRUE(holder.waitForFinished(5000));
  sms::InstanceGuard next;
  EXPECT_TRUE(next.acquired()) << next.why().toStdString();
  sms::InstanceGuard another;
  EXPECT_FALSE(another.acquired()) << "two guards in one process exclude each other too";
}

// The lock is the group's whatever the umask (the service's is 0007, an older one 0027): a lock left
// by one member is opened for writing by the next, and it goes to the folder it is given.
TEST(InstanceGuard, LockFileInTheGivenFolderIsTheGroups) {
  EnvScope noOverride("PARLOUR_LOCK_DIR", QByteArray());
  QTemporaryDir folder;
  // With this umask a file created as 0660 would come out as 0640, so the mode checked below
  // cannot come from creation alone.
  const mode_t before = ::umask(027);
  QString path;
  {
    sms::InstanceGuard guard(QStringLiteral("probe"), folder.path());
    path = guard.path();
    // Not fatal, since leaving the test here would skip restoring the umask.
    EXPECT_TRUE(guard.acquired()) << guard.why().toStdString();
  }
  ::umask(before);
  EXPECT_EQ(path, folder.filePath(QStringLiteral("textpost-probe.lock")));
  struct stat st {};
  // The guard has been destroyed by now, so this also requires the file to remain after release.
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
}
