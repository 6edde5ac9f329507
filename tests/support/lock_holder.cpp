#include "tests/support/lock_holder.h"

#include <stdexcept>

LockHolder::LockHolder(const QString& file) {
  process_.start(QStringLiteral(DB_WRITER), {file, QStringLiteral("hold"), QStringLiteral("stdin")});
  // The word may arrive in pieces, so output is gathered until it is complete.
  QByteArray said;
  while (!said.contains("locked") && process_.waitForReadyRead(5000)) said += process_.readAllStandardOutput();
  if (!said.contains("locked"))
    throw std::runtime_error("db_writer did not take the lock: " + process_.readAllStandardError().toStdString());
}

void LockHolder::release() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.closeWriteChannel();  // its standard input ends: it commits and quits
  if (!process_.waitForFinished(5000)) process_.kill();
}

QByteArray runDbWriter(const QString& file, const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(DB_WRITER), QStringList{file} + args);
  if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    throw std::runtime_error("db_writer failed: " + p.readAllStandardError().toStdString());
  return p.readAllStandardOutput().trimmed();
}
