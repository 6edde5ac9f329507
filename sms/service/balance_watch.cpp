/*
 * Queues a warning text message once the SMS balance at the gateway has sunk to a set threshold.
 * balanceTick runs three steps in order: balanceDue reads the settings and decides whether to ask,
 * askBalance makes the gateway call, and finishBalance compares, queues and moves the next alarm
 * time. A BalanceCheck carries the settings and the time across the call, so the last step judges
 * by what the first one read.
 */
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

namespace sms {

namespace {

qlonglong wholeNumber(const QString& text, const char* what) {
  bool ok = false;
  const qlonglong n = text.trimmed().toLongLong(&ok);
  if (!ok) throw std::runtime_error(std::string(what) + " is not a whole number: " + text.toStdString());
  return n;
}

}  // namespace

std::optional<BalanceCheck> balanceDue(const store::Clock& clock, const store::IniFile& ini, const QString* nextInRun,
                                       BalanceResult* notDue) {
  *notDue = {};
  BalanceCheck c;
  c.threshold = ini.read(QStringLiteral("smsalarmcount"));
  c.phone = ini.read(QStringLiteral("smsalarmphone"));
  c.interval = ini.read(QStringLiteral("smsalarmjg"));
  QString next = ini.read(QStringLiteral("smsalarmday"));
  if (c.threshold.isEmpty() || store::gbk::byteLength(c.phone) != 11) return std::nullopt;

  c.now = clock.now();
  // With no saved time the check waits until 11:00 today; later in the day it is due at once.
  if (next.isEmpty()) next = c.now.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 11:00:00");
  // Times are compared as text, which follows time order because year, month and day come first at
  // fixed width. The later of the saved and the in-memory time wins.
  if (nextInRun && *nextInRun > next) next = *nextInRun;
  if (c.interval.isEmpty()) c.interval = QStringLiteral("1");
  if (store::dateTimeText(c.now) < next) {
    notDue->kind = BalanceResult::NotDue;
    return std::nullopt;
  }
  return c;
}

BalanceAnswer askBalance(SmsGateway& gateway, const QString& user, const QString& password) {
  BalanceAnswer a;
  try {
    a.reply = gateway.balance(user, password).trimmed();
    a.answered = true;
  } catch (const std::exception& e) {
    a.reply = QString::fromUtf8(e.what());
  }
  return a;
}

BalanceResult finishBalance(store::Db& db, store::IniFile& ini, const BalanceCheck& c, const BalanceAnswer& answer,
                            QString* nextInRun) {
  BalanceResult r;
  r.detail = answer.reply;
  if (!answer.answered) {
    r.kind = BalanceResult::Error;
    return r;
  }
  const QString& reply = answer.reply;
  try {
    const qlonglong balance = wholeNumber(reply, "balance reply");
    // Equality alarms: with a threshold of 800, a balance of 800 goes on and 801 is Enough. For a
    // negative balance the threshold is not even parsed.
    if (balance < 0 || balance > wholeNumber(c.threshold, "smsalarmcount")) {
      r.kind = BalanceResult::Enough;
      return r;
    }
    // Checked before the row goes in: a bad interval would otherwise queue an alarm every ten minutes.
    const qlonglong days = wholeNumber(c.interval, "smsalarmjg");
    store::SmsQueue(db).queueMessage({c.phone, c.phone,
                                      QStringLiteral("尊敬的朔岚软件客户您好：您的剩余短信数量为") + reply +
                                          QStringLiteral("条，已低于告警值，请及时充值。"),
                                      store::sms_type::kAlarm, store::sms_product::kNotification});
    // Days count from the time of the check, not of the reply: interval 1 gives the next day at
    // 17:00:00.
    const QString after =
        c.now.date().addDays(days).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 17:00:00");
    // Set before the file is written, so a failed write still holds back the next alarm while the
    // caller keeps this string.
    if (nextInRun) *nextInRun = after;
    r.kind = BalanceResult::Alarm;
    // The message is already queued here, so a failed save must stay an Alarm; the outer catch
    // would report an Error.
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

BalanceResult balanceTick(store::Db& db, const store::Clock& clock, store::IniFile& ini, SmsGateway& gateway,
                          const QString& user, const QString& password, QString* nextInRun) {
  BalanceResult r;
  const std::optional<BalanceCheck> check = balanceDue(clock, ini, nextInRun, &r);
  if (!check) return r;
  return finishBalance(db, ini, *check, askBalance(gateway, user, password), nextInRun);
}

}  // namespace sms
