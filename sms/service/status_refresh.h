#pragma once
#include <QDate>
#include <QList>
#include <QString>

#include "store/tables/sms_queue.h"

namespace sms {

// What the message panel decides about the live list.
struct StatusFilter {
  QDate from;     // first day, from 00:00:00
  QDate to;       // last day, to 23:59:59
  QString state;  // free text; empty or "全部" means every state
};

using StatusCounts = store::SmsStateCounts;

// The columns of message rows the lists can show. The live list loads LiveFid to LiveState only:
// a refresh may read a whole day's rows every ten seconds, and fewer columns keep it short.
enum LiveColumn { LiveFid, LiveName, LivePhone, LiveMess, LiveDateTime, LiveState, LiveType, LiveProduct, LiveCount };
// The value of a message row a list shows in that column.
QString columnText(const store::SmsMessage& m, LiveColumn column);

// Messages of the date range (and the state, when one is chosen), oldest first; fields fid to state.
QList<store::SmsMessage> loadLiveList(store::Db& db, const StatusFilter& filter);

// The live list of one refresh as the window shows it: counted by a statement and read a page at a
// time as rows come into view, so a refresh costs about the same with a thousand rows of the day
// as with two hundred thousand. The connection must outlive it.
class LiveRows {
 public:
  LiveRows() = default;
  // Counts the rows of the filter. Throws DbError.
  LiveRows(store::Db& db, const StatusFilter& filter);
  int count() const { return count_; }
  // n rows from the offset-th (0 the first), in the list's order; fields fid to state. Throws DbError.
  QList<store::SmsMessage> page(int offset, int n) const;
  // The row's place in the list now, or -1 when it is not in it. Throws DbError.
  int positionOf(const QString& fid) const;

 private:
  store::Db* db_ = nullptr;
  StatusFilter filter_;
  int count_ = 0;
};
// The three counters of the date range; the state field plays no part. Throws DbError.
StatusCounts countStates(store::Db& db, const QDate& from, const QDate& to);

// Status-bar texts of the counters.
QString waitingText(int n);
QString sentText(int n);
QString failedText(int n);

}  // namespace sms
