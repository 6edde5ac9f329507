/*
 * Answers from the build registry with existence queries: one matches the program name alone, the
 * other also needs both file times to be equal.
 */
#include "store/tables/program_updates.h"

#include "store/db.h"

namespace store {

bool ProgramUpdates::registered(const QString& appName) {
  return db_.exists(QStringLiteral("select fid from zy_patchwell where fappname = ?"), {appName});
}

bool ProgramUpdates::hasBuild(const QString& appName, const QDateTime& created, const QDateTime& written) {
  return db_.exists(
      QStringLiteral("select fid from zy_patchwell where fappname = ? and fcreatetime = ? and fchangetime = ?"),
      {appName, created, written});
}

}  // namespace store
