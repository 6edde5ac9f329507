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
// The three counters of the date range; the state field plays no part. Throws DbError.
StatusCounts countStates(store::Db& db, const QDate& from, const QDate& to);

// Status-bar texts of the counters.
QString waitingText(int n);
QString sentText(int n);
QString failedText(int n);

}  // namespace sms
