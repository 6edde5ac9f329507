#pragma once
#include <QList>
#include <QString>

namespace sms {

// Submissions whose outcome is not yet in their row of sms_mess, kept in memory and in a small
// file, so that a message the gateway may have taken is never submitted blindly again: not after
// a failed row update, not after a crash. The file is rewritten whole (file_write) at every change
// and removed when the journal is empty; it holds at most a few lines. An empty path keeps the
// journal in memory only.
//
// One line per entry: fid, a tab, the answer ("sending" while none has come, "accepted",
// "refused", "error" or "unsent"), then a tab and its text and a tab and the lease the message was
// sent under (tabs, line breaks and backslashes escaped). A line without a lease (an older run's)
// stands for a row that holds none.
class SendJournal {
 public:
  enum class Answer {
    None,      // the request may have gone out, its outcome is unknown
    Accepted,  // the gateway took it; text: its reply
    Refused,   // the gateway answered without taking it; text: its reply
    Error,     // the gateway answered with an error status; text: that status
    Unsent,    // nothing went out (no connection): the row is only to be freed again
  };
  struct Entry {
    qlonglong fid = 0;
    Answer answer = Answer::None;
    QString text;
    QString lease;  // the row's lease the outcome is written under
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
  // nothing may be sent, and the entry is not kept.
  void sending(qlonglong fid, const QString& lease);
  // The gateway's answer to the submission of fid (which keeps its lease). Kept in memory even
  // when the file cannot be written (then it throws), until the row holds it.
  void answered(qlonglong fid, Answer answer, const QString& text);
  // The row holds the outcome now. Throws when the file cannot be written (the entry is gone from
  // memory all the same; an empty journal removes its file, which needs no room on the disk).
  void forget(qlonglong fid);

 private:
  void save();

  QString path_;
  QList<Entry> entries_;
  QString problem_;
};

}  // namespace sms
