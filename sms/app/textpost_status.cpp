#include "sms/app/textpost_status.h"

#include <QDate>
#include <QLocale>

#include "sms/service/service.h"
#include "sms/service/settings.h"
#include "store/clock.h"
#include "store/db.h"
#include "store/tables/sms_queue.h"

namespace textpost {

namespace {

QString counted(qlonglong n) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(n); }

}  // namespace

QString sendingStatus(int waiting, const QString& balance) {
  QString s = QStringLiteral("sending, %1 waiting").arg(counted(waiting));
  if (!balance.isEmpty()) s += QStringLiteral(", balance ") + balance;
  return s;
}

QString notSendingReason(const sms::SmsSettings& settings) {
  if (!settings.refusal.isEmpty()) return settings.refusal;
  if (const QString r = sms::sendRefusal(settings, settings.productId); !r.isEmpty()) return r;
  if (!settings.autoSend) return QStringLiteral("fautosend is not 1: the send service does not start by itself");
  return {};
}

int waitingMessages(store::Db& db) {
  return store::SmsQueue(db).countByState(QDate(2000, 1, 1), db.clock().now().date()).waiting;
}

Health textpostHealth(store::Db& db, const sms::SmsSettings& settings, bool copyRunning, const QString& lockPath) {
  const int waiting = waitingMessages(db);
  if (!copyRunning)
    return {false, QStringLiteral("not running: no Textpost holds %1 (%2 waiting)").arg(lockPath, counted(waiting))};
  if (const QString why = notSendingReason(settings); !why.isEmpty())
    return {false, QStringLiteral("not sending: %1 (%2 waiting)").arg(why, counted(waiting))};
  return {true, sendingStatus(waiting)};
}

}  // namespace textpost
