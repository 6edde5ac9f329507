/*
 * Stateless commands behind the message desk: each one builds its own queue or type table over the
 * caller's Db, passes on the fields it needs and returns. Changing or deleting a message takes two
 * steps, a read of its state to name the reason for a refusal, then a statement whose row count
 * decides the outcome. The key rule of the phone field is kept here too, free of any widget.
 */
#include "sms/desk/message_desk.h"

#include "sms/desk/desk_words.h"
#include "store/tables/sms_types.h"
#include "store/vocabulary/sms.h"

namespace sms {

QList<store::SmsMessage> searchMessages(store::Db& db, const MessageFields& f) {
  // Filled by position, so the order must stay that of the queue's search conditions; f.mess takes
  // no part in the search.
  return store::SmsQueue(db).search({f.from, f.to, f.name, f.phone, f.product, f.type, f.state});
}

QStringList messageTypes(store::Db& db) { return store::SmsTypes(db).distinctTypes(); }

QString requiredFieldText(const QString& label) { return label + QStringLiteral("不能为空，请输入内容"); }

void addMessage(store::Db& db, const MessageFields& f) {
  store::SmsQueue(db).queueMessage({f.name, f.phone, f.mess, f.type, store::sms_product::kNotification});
}

EditOutcome modifyMessage(store::Db& db, const QString& fid, const MessageFields& f) {
  store::SmsQueue queue(db);
  // The row's state now, not as the list showed it ten seconds ago.
  const QString state = queue.stateOf(fid.toLongLong());
  // isNull, not isEmpty: only a null string stands for a missing row, and an fid that is no number
  // is looked up as 0.
  if (state.isNull()) return EditOutcome::NoRow;
  if (state == store::sms_state::kSent) return EditOutcome::AlreadySent;
  // The state condition again: the dispatch loop may have sent it in between.
  const int n = queue.editUnsent(fid.toLongLong(), f.name, f.phone, f.mess);
  return n > 0 ? EditOutcome::Done : EditOutcome::AlreadySent;
}

EditOutcome deleteMessage(store::Db& db, const QString& fid) {
  store::SmsQueue queue(db);
  const QString state = queue.stateOf(fid.toLongLong());
  if (state.isNull()) return EditOutcome::NoRow;
  if (state == store::sms_state::kSent) return EditOutcome::AlreadySent;
  // A count of 0 means the row changed after the read above, so it is reported as already sent.
  const int n = queue.deleteUnsent(fid.toLongLong());
  return n > 0 ? EditOutcome::Done : EditOutcome::AlreadySent;
}

int deleteAllWaiting(store::Db& db) { return store::SmsQueue(db).deleteAllWaiting(); }

bool resendMessage(store::Db& db, const QString& fid) { return store::SmsQueue(db).requeue(fid.toLongLong()); }

PhoneKey phoneKey(qsizetype currentLength, const QString& keyText, qsizetype maxLength) {
  // Accepted at any length, or a full field could not be corrected.
  if (keyText == QStringLiteral("\b")) return PhoneKey::Accept;
  // Compared with '0' to '9' because QChar::isDigit would also take digits of other scripts.
  if (keyText.size() != 1 || keyText[0] < QLatin1Char('0') || keyText[0] > QLatin1Char('9')) return PhoneKey::Drop;
  // The length is the one before this key: at 10 an eleventh digit is accepted, at 11 the next is
  // TooLong.
  return currentLength >= maxLength ? PhoneKey::TooLong : PhoneKey::Accept;
}

}  // namespace sms
