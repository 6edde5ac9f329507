#pragma once
#include <QProcess>
#include <QString>

// Another program (db_writer) holding the write lock on a SQLite file until released.
class LockHolder {
 public:
  // Returns once the lock is held; throws std::runtime_error when it could not be taken.
  explicit LockHolder(const QString& file);
  ~LockHolder() { release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  void release();

 private:
  QProcess process_;
};

// Runs db_writer once with `args` after the file (a connection opened and closed by another
// program); its standard output. Throws std::runtime_error when it fails.
QByteArray runDbWriter(const QString& file, const QStringList& args);
