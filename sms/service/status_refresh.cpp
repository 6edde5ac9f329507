#include "sms/service/status_refresh.h"

namespace sms {

QString columnText(const store::SmsMessage& m, LiveColumn column) {
  // There is no default branch, so compilers that check enum switches can point out a column
  // missing here. A value outside the enum gives a null string.
  switch (column) {
    case LiveFid: return m.fid;
    case LiveName: return m.name;
    case LivePhone: return m.phone;
    case LiveMess: return m.text;
    case LiveDateTime: return m.dateTime;
    case LiveState: return m.state;
    case LiveType: return m.type;
    case LiveProduct: return m.product;
    case LiveCount: return m.count;
  }
  return {};
}

QList<store::SmsMessage> loadLiveList(store::Db& db, const StatusFilter& filter) {
  return store::SmsQueue(db).liveList(filter.from, filter.to, filter.state);
}

MessageRows::MessageRows(store::Db& db, const store::SmsSearch& conditions)
    : db_(&db), conditions_(conditions), count_(store::SmsQueue(db).listCount(conditions)) {}

QList<store::SmsMessage> MessageRows::page(int offset, int n) const {
  if (!db_) return {};
  return store::SmsQueue(*db_).listPage(conditions_, offset, n);
}

int MessageRows::positionOf(const QString& fid) const {
  if (!db_) return -1;
  return store::SmsQueue(*db_).listPosition(fid.toLongLong(), conditions_);
}

MessageRows liveRows(store::Db& db, const StatusFilter& filter) {
  return MessageRows(db, {filter.from, filter.to, {}, {}, {}, {}, filter.state});
}

StatusCounts countStates(store::Db& db, const QDate& from, const QDate& to) {
  return store::SmsQueue(db).countByState(from, to);
}

QString waitingText(int n) { return QStringLiteral("等待发送信息为：") + QString::number(n); }
QString sentText(int n) { return QStringLiteral("已发送信息为：") + QString::number(n); }
QString failedText(int n) { return QStringLiteral("发送失败信息为：") + QString::number(n); }

}  // namespace sms
