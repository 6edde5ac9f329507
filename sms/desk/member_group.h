#pragma once
#include <QString>
#include <QStringList>

#include "sms/desk/progress.h"

namespace store {
class Db;
}  // namespace store

namespace sms {

// Items of the member type drop-down: the distinct fhytype values, then "全部对象".
QStringList memberTypeItems(store::Db& db);
// Member entries "name:phone" of a type ("全部对象": every member) with a phone.
QStringList membersByType(store::Db& db, const QString& type);
// Member entries whose name contains `part`, phone or not; empty `part` gives nothing.
QStringList membersByName(store::Db& db, const QString& part);

// The message field's text that is refused: empty, or still the hint it opens with.
inline constexpr char kMemberMessageHint[] = "短信内容";
bool memberMessageMissing(const QString& text);

// Queues `text` on the marketing product for each entry, split at its first ':' into name and
// phone. One transaction per batch; returns the rows queued.
int queueGroup(store::Db& db, const QStringList& entries, const QString& text, const Progress& progress = {},
               int batchRows = kBatchRows);

}  // namespace sms
