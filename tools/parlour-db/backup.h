#pragma once
#include <QString>

// parlour-db backup: a copy of a SQLite parlour file taken while the programs write to it.
// SQLite's backup API copies every page in one step inside one read transaction (WAL: writers go
// on meanwhile), so the copy is one moment of the file and, unlike a step-wise backup that starts
// over at every commit of another process, it finishes under any write rate. The copy is written
// beside dest, checked with integrity_check and synced, then renamed to dest; dest is never a
// half copy. Throws std::runtime_error with the reason.
struct BackupReport {
  int pages = 0;
  qint64 bytes = 0;
  int attempts = 0;  // steps that found the file busy and were tried again, plus the one that copied
  qint64 milliseconds = 0;
};
BackupReport backupSqlite(const QString& source, const QString& dest);
