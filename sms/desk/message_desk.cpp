#include "sms/desk/message_desk.h"

#include "sms/desk/desk_words.h"
#include "store/tables/sms_types.h"
#include "store/vocabulary/sms.h"

namespace sms {

namespace {
store::SmsSearch conditionsOf(const MessageFields& f) {
  return {f.from, f.to, f.name, f.phone, f.product, f.type, f.state};
}
}  // namespace

QList<store::SmsMessage> searchMessages(store::Db& db, const MessageFields& f) {
  return store::SmsQueue(db).search(conditionsOf(f));
}

MessageRows searchRows(store::Db& db, const MessageFields& f) { return MessageRows(db, conditionsOf(f)); }

QStringList messageTypes(store::Db& db) { return store::SmsTypes(db).distinctTypes(); }

QString requiredFieldText(const QString& label) { return label + QStringLiteral("不能为空，请输入内容"); }

void addMessage(store::Db& db, const MessageFields& f) {
  store::SmsQueue(db).queueMessage({f.name, f.phone, f.mess, f.type, store::sms_product::kNotification});
}

namespace {

// Why a change by fid changed nothing, read after it: the row is gone, sent, or held by a sender.
EditOutcome refusal(store::SmsQueue& queue, qlonglong fid) {
  const store::SmsQueue::DeskView row = queue.deskView(fid);
  if (row.state.isNull()) return EditOutcome::NoRow;
  if (row.state == store::sms_state::kSent) return EditOutcome::AlreadySent;
  // Not sent and unchanged: a sender held it at the time of the change.
  return EditOutcome::BeingSent;
}

}  // namespace

// Each change is one conditional statement on the row as it is now, not as the list showed it ten
// seconds ago; a lease that ran out is settled first, so only a live send refuses it.
EditOutcome modifyMessage(store::Db& db, const QString& fid, const MessageFields& f) {
  store::SmsQueue queue(db);
  const qlonglong id = fid.toLongLong();
  queue.settleExpiredLease(id);
  if (queue.editUnsent(id, f.name, f.phone, f.mess) > 0) return EditOutcome::Done;
  return refusal(queue, id);
}

EditOutcome deleteMessage(store::Db& db, const QString& fid) {
  store::SmsQueue queue(db);
  const qlonglong id = fid.toLongLong();
  queue.settleExpiredLease(id);
  if (queue.deleteUnsent(id) > 0) return EditOutcome::Done;
  return refusal(queue, id);
}

int deleteAllWaiting(store::Db& db) { return store::SmsQueue(db).deleteAllWaiting(); }

EditOutcome resendMessage(store::Db& db, const QString& fid) {
  store::SmsQueue queue(db);
  const qlonglong id = fid.toLongLong();
  queue.settleExpiredLease(id);
  if (queue.requeue(id)) return EditOutcome::Done;
  return refusal(queue, id);
}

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
