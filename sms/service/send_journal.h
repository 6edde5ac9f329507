#pragma once
#include <QList>
#include <QString>

// Submissions whose outcome is not yet in their row of sms_mess, kept in memory and in a small
// file, so that a message the gateway may have taken is never submitted blindly again: not after
// a failed row update, not after a crash. The file is rewritten whole (write and rename) at every
// change; it holds at most a few lines. An empty path keeps the journal in memory only.
//
// One line per entry: fid, a tab, "sending" or "accepted", and for an accepted one a tab and the
// gateway's reply (tabs, line breaks and backslashes escaped).
class SendJournal {
 public:
  struct Entry {
    qlonglong fid = 0;
    bool accepted = false;  // false: the request may have gone out, its outcome is unknown
    QString reply;          // the gateway's reply when accepted
    bool operator==(const Entry&) const = default;
  };

  // Loads what an earlier run left. A file that cannot be read is reported by problem().
  explicit SendJournal(QString path = {});

  // Where the journal of the Textpost using configPath lives: beside connect.ini, or beside its
  // single-instance lock (lockPath) when that folder cannot be written.
  static QString placeFor(const QString& configPath, const QString& lockPath);

  const QList<Entry>& entries() const { return entries_; }
  const QString& path() const { return path_; }
  QString problem() const { return problem_; }

  // Before a submission goes out. Throws std::runtime_error when the file cannot be written: then
  // nothing may be sent.
  void sending(qlonglong fid);
  // The gateway took it. Kept in memory even when the file cannot be written (then it throws).
  void accepted(qlonglong fid, const QString& reply);
  // The row holds the outcome now. Throws when the file cannot be written (the entry is gone from
  // memory all the same; the file keeps it until the next successful write).
  void forget(qlonglong fid);

 private:
  void save();

  QString path_;
  QList<Entry> entries_;
  QString problem_;
};
