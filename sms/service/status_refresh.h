#pragma once
#include <QDate>
#include <QList>
#include <QString>

#include "store/db.h"

// What the message panel decides about the live list.
struct StatusFilter {
  QDate from;     // first day, from 00:00:00
  QDate to;       // last day, to 23:59:59
  QString state;  // free text; empty or "全部" means every state
};

struct StatusCounts {
  int waiting = 0;
  int sent = 0;
  int failed = 0;
  bool operator==(const StatusCounts&) const = default;
};

// Column order of message rows in both lists. The live list loads the first six only: a refresh
// may read a whole day's rows every ten seconds, and fewer columns keep it short.
enum LiveColumn { LiveFid, LiveName, LivePhone, LiveMess, LiveDateTime, LiveState, LiveType, LiveProduct, LiveCount };

// The date-time bounds of a day range, to bind: from's 00:00:00 and to's 23:59:59.
QVariantList dayRange(const QDate& from, const QDate& to);

// Rows of sms_mess in the date range (and the state, when one is chosen), oldest first; columns LiveFid to LiveState.
QList<Row> loadLiveList(Db& db, const StatusFilter& filter);
// The three counters of the date range; the state field plays no part. Throws DbError.
StatusCounts countStates(Db& db, const QDate& from, const QDate& to);

// Status-bar texts of the counters.
QString waitingText(int n);
QString sentText(int n);
QString failedText(int n);
