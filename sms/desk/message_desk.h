#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "sms/service/status_refresh.h"
#include "store/tables/sms_queue.h"

namespace store {
class Db;
}  // namespace store

namespace sms {

// The message panel's fields as the desk commands read them.
struct MessageFields {
  QString name;     // fname
  QString phone;    // fphone
  QString product;  // "地址", the fadg filter of the search
  QString mess;     // fmess
  QString type;     // ftype
  QString state;    // state filter; empty or "全部" means every state
  QDate from, to;   // date range, whole days
};

// What a refusable edit came to. BeingSent: a sender holds the row (it may be at the gateway now).
enum class EditOutcome { Done, AlreadySent, BeingSent, NoRow };

// Search: every field of the messages meeting each condition that applies.
QList<store::SmsMessage> searchMessages(store::Db& db, const MessageFields& f);
// The same messages as the query list shows them: counted, then read a page at a time, oldest first.
MessageRows searchRows(store::Db& db, const MessageFields& f);
// Items of the type drop-down: the distinct types of sms_ptype, in the order returned.
QStringList messageTypes(store::Db& db);
// The label text followed by "不能为空，请输入内容".
QString requiredFieldText(const QString& label);
// Queues one message typed at the desk, on the notification product.
void addMessage(store::Db& db, const MessageFields& f);
// Name, phone and text of a message that has not gone out yet.
EditOutcome modifyMessage(store::Db& db, const QString& fid, const MessageFields& f);
EditOutcome deleteMessage(store::Db& db, const QString& fid);
// Deletes every waiting message no sender holds; returns how many.
int deleteAllWaiting(store::Db& db);
// Queues the message again, whatever its state, with a fresh attempt count (never AlreadySent).
EditOutcome resendMessage(store::Db& db, const QString& fid);

// The phone field's key rule: digits and backspace only, at most 11 characters.
enum class PhoneKey { Accept, Drop, TooLong };
PhoneKey phoneKey(qsizetype currentLength, const QString& keyText, qsizetype maxLength = 11);

}  // namespace sms
