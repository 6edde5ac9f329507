#pragma once
#include <QDateTime>
#include <QString>

namespace store {

class Db;

// zy_patchwell: the updater's registry of program builds (by their file times).
class ProgramUpdates {
 public:
  explicit ProgramUpdates(Db& db) : db_(db) {}

  // True when the program is registered at all.
  bool registered(const QString& appName);
  // True when a registered build has these creation and last-write times.
  bool hasBuild(const QString& appName, const QDateTime& created, const QDateTime& written);

 private:
  Db& db_;
};

}  // namespace store
