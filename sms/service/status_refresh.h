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

// A desk list (the live list of one refresh, the result of a search) as the window shows it:
// counted by a statement and read a page at a time as rows come into view, so it costs about the
// same with a thousand rows of the day as with two hundred thousand. The connection must outlive it.
class MessageRows {
 public:
  MessageRows() = default;
  // Counts the rows meeting the conditions. Throws DbError.
  MessageRows(store::Db& db, const store::SmsSearch& conditions);
  int count() const { return count_; }
  // n rows from the offset-th (0 the first), oldest first; every field. Throws DbError.
  QList<store::SmsMessage> page(int offset, int n) const;
  // The row's place in the list now, or -1 when it is not in it. Throws DbError.
  int positionOf(const QString& fid) const;

 private:
  store::Db* db_ = nullptr;
  store::SmsSearch conditions_;
  int count_ = 0;
};
// The live list of the message panel's date range and state field. Throws DbError.
MessageRows liveRows(store::Db& db, const StatusFilter& filter);

// The three counters of the date range; the state field plays no part. Throws DbError.
StatusCounts countStates(store::Db& db, const QDate& from, const QDate& to);

// Status-bar texts of the counters.
QString waitingText(int n);
QString sentText(int n);
QString failedText(int n);

}  // namespace sms
