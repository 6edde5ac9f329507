#include "sms/service/balance_watch.h"

#include <stdexcept>

#include "common/log.h"
#include "sms/service/gateway_client.h"
#include "store/clock.h"
#include "store/config.h"
#include "store/db.h"
#include "store/gbk.h"
#include "store/tables/sms_queue.h"
#include "store/vocabulary/sms.h"

namespace {

qlonglong wholeNumber(const QString& text, const char* what) {
  bool ok = false;
  const qlonglong n = text.trimmed().toLongLong(&ok);
  if (!ok) throw std::runtime_error(std::string(what) + " is not a whole number: " + text.toStdString());
  return n;
}

}  // namespace

BalanceResult balanceTick(Db& db, const Clock& clock, IniFile& ini, SmsGateway& gateway, const QString& user,
                          const QString& password, QString* nextInRun) {
  BalanceResult r;
  const QString threshold = ini.read(QStringLiteral("smsalarmcount"));
  const QString phone = ini.read(QStringLiteral("smsalarmphone"));
  QString interval = ini.read(QStringLiteral("smsalarmjg"));
  QString next = ini.read(QStringLiteral("smsalarmday"));
  if (threshold.isEmpty() || gbk::byteLength(phone) != 11) return r;

  const QDateTime now = clock.now();
  if (next.isEmpty()) next = now.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 11:00:00");
  if (nextInRun && *nextInRun > next) next = *nextInRun;
  if (interval.isEmpty()) interval = QStringLiteral("1");
  const QString nowText = dateTimeText(now);
  if (nowText < next) {
    r.kind = BalanceResult::NotDue;
    return r;
  }
  try {
    const QString reply = gateway.balance(user, password).trimmed();
    r.detail = reply;
    const qlonglong balance = wholeNumber(reply, "balance reply");
    if (balance < 0 || balance > wholeNumber(threshold, "smsalarmcount")) {
      r.kind = BalanceResult::Enough;
      return r;
    }
    // Checked before the row goes in: a bad interval would otherwise queue an alarm every ten minutes.
    const qlonglong days = wholeNumber(interval, "smsalarmjg");
    store::SmsQueue(db).queueMessage({phone, phone,
                                      QStringLiteral("尊敬的朔岚软件客户您好：您的剩余短信数量为") + reply +
                                          QStringLiteral("条，已低于告警值，请及时充值。"),
                                      sms_type::kAlarm, sms_product::kNotification});
    const QString after = now.date().addDays(days).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 17:00:00");
    if (nextInRun) *nextInRun = after;
    r.kind = BalanceResult::Alarm;
    try {
      ini.write(QStringLiteral("smsalarmday"), after);
    } catch (const std::exception& e) {
      r.detail = QStringLiteral("%1; smsalarmday %2 not saved (%3), no further alarm before it in this run")
                     .arg(reply, after, QString::fromUtf8(e.what()));
      qCWarning(lcTextpost).noquote() << "balance watch:" << r.detail;
    }
  } catch (const std::exception& e) {
    r.kind = BalanceResult::Error;
    r.detail = QString::fromUtf8(e.what());
  }
  return r;
}
