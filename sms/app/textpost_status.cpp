#include "sms/app/textpost_status.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include "sms/service/service.h"
#include "sms/service/settings.h"
#include "store/clock.h"
#include "store/db.h"
#include "store/tables/sms_queue.h"
#include "store/vocabulary/sms.h"

namespace textpost {

namespace {

QString counted(qlonglong n) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(n); }

// Minutes since a stamp of the database ("yyyy-MM-dd HH:mm:ss") on its clock.
qint64 minutesSince(const store::Db& db, const QString& stamp) {
  return QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss")).secsTo(db.clock().now()) / 60;
}

// A sender takes one message a second, oldest first: a message waiting past the bound while no
// other was sent or failed for as long is one the queue does not move (a gateway that refuses
// every message still moves it: attempts restamp the rows, the fourth fails them).
QString stuckQueue(store::Db& db, const sms::SmsSettings& settings) {
  const store::SmsQueue::Movement m =
      store::SmsQueue(db).movement(settings.onlyMarketing ? store::sms_product::kNotification : QString());
  if (m.oldestWaiting.isEmpty()) return {};
  const qint64 waited = minutesSince(db, m.oldestWaiting);
  if (waited <= kStuckAfterMinutes) return {};
  if (m.lastDone.isEmpty())
    return QStringLiteral("the oldest waiting message has waited %1 min and none was ever sent").arg(waited);
  const qint64 quiet = minutesSince(db, m.lastDone);
  if (quiet <= kStuckAfterMinutes) return {};
  return QStringLiteral("the oldest waiting message has waited %1 min and none was sent or failed for %2 min")
      .arg(waited)
      .arg(quiet);
}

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
  if (const QString why = stuckQueue(db, settings); !why.isEmpty())
    return {false, QStringLiteral("stuck: %1 (%2 waiting)").arg(why, counted(waiting))};
  return {true, sendingStatus(waiting)};
}

}  // namespace textpost
