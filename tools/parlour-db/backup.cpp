/*
 * Copies a SQLite database into a single file through SQLite's backup interface. The pages go to a
 * ".part" file beside the destination, which is checked, synced and only then renamed, so dest
 * does not show a half-written copy. Problems are thrown as std::runtime_error by fail().
 */
#include "tools/parlour-db/backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& why) { throw std::runtime_error(why.toStdString()); }

struct Connection {
  sqlite3* db = nullptr;
  // Closing is needed even after a failed open, since SQLite usually hands out a handle then too;
  // a null one is ignored.
  ~Connection() { sqlite3_close_v2(db); }
  QString error() const { return QString::fromUtf8(sqlite3_errmsg(db)); }
};

void open(Connection& c, const QString& path, int flags) {
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &c.db, flags, nullptr) != SQLITE_OK)
    fail(QStringLiteral("cannot open %1: %2").arg(path, c.error()));
  sqlite3_busy_timeout(c.db, 10000);
}

// Returns "ok" for a sound database, otherwise the problems found or the reason the check could
// not start.
QString integrity(Connection& c) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(c.db, "pragma integrity_check", -1, &st, nullptr) != SQLITE_OK) return c.error();
  QStringList lines;
  while (sqlite3_step(st) == SQLITE_ROW)
    lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  return lines.join(QStringLiteral("; "));
}

void syncFile(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    if (fd >= 0) ::close(fd);
    fail(QStringLiteral("cannot sync %1").arg(path));
  }
  ::close(fd);
}

}  // namespace

BackupReport backupSqlite(const QString& source, const QString& dest) {
  if (!QFileInfo(source).isFile()) fail(QStringLiteral("%1 is no database file").arg(source));
  if (QFileInfo(dest).absoluteFilePath() == QFileInfo(source).absoluteFilePath())
    fail(QStringLiteral("the copy must go to another file than %1").arg(source));
  QElapsedTimer timer;
  timer.start();
  const QString part = dest + QStringLiteral(".part");
  // A leftover from an interrupted run would otherwise be opened as the target.
  QFile::remove(part);
  BackupReport report;
  {
    Connection from, to;
    open(from, source, SQLITE_OPEN_READONLY);
    open(to, part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_backup* b = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (!b) fail(QStringLiteral("cannot start the backup: %1").arg(to.error()));
    int rc = SQLITE_OK;
    // -1: every page in this one step. Busy only when a writer holds the file in a way a reader
    // must wait for (a checkpoint's end, a rollback-journal writer): then again, a bounded number of times.
    for (report.attempts = 1; report.attempts <= 100; ++report.attempts) {
      rc = sqlite3_backup_step(b, -1);
      if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
      QThread::msleep(100);
    }
    // Must be read before sqlite3_backup_finish(), which frees b.
    report.pages = sqlite3_backup_pagecount(b);
    sqlite3_backup_finish(b);
    // SQLITE_DONE is the only success: SQLITE_OK would mean that pages remain.
    if (rc != SQLITE_DONE) {
      QFile::remove(part);
      fail(QStringLiteral("backup of %1 did not finish: %2").arg(source, QString::fromUtf8(sqlite3_errstr(rc))));
    }
    // A copy in one file: no -wal beside it.
    sqlite3_exec(to.db, "pragma journal_mode=delete", nullptr, nullptr, nullptr);
    const QString check = integrity(to);
    if (check != QLatin1String("ok")) {
      QFile::remove(part);
      fail(QStringLiteral("the copy of %1 fails its integrity check: %2").arg(source, check));
    }
  }
  // Runs after the block has closed both connections, and before the rename, so that the name dest
  // is not given to data still waiting to reach the disk.
  syncFile(part);
  // Both names are in the same folder, so the rename replaces an older copy in one step.
  if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(dest).constData()) != 0) {
    QFile::remove(part);
    fail(QStringLiteral("cannot put the copy at %1").arg(dest));
  }
  report.bytes = QFileInfo(dest).size();
  report.milliseconds = timer.elapsed();
  return report;
}
