#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

namespace store {
class Clock;
class Db;
class IniFile;
}  // namespace store

namespace sms {

class SmsGateway;

struct BalanceResult {
  enum Kind {
    NotConfigured,  // threshold empty or alarm phone not 11 bytes: no query
    NotDue,         // before the next alarm time: no query
    Enough,         // balance above the threshold (or below 0): nothing written
    Alarm,          // alarm row queued, smsalarmday moved (detail says so when the key could not be saved)
    Error,          // query failed, not a whole number, database or file error: nothing more done
  };
  Kind kind = NotConfigured;
  QString detail;  // balance reply, or the reason of an Error
};

// One balance watch tick. Reads smsalarmcount, smsalarmphone, smsalarmjg and smsalarmday afresh,
// asks the balance when due and queues the low-balance message. Never throws.
// The reply counts as the number once surrounding white space (a gateway's "800\r\n") is trimmed;
// the trimmed text goes into the message.
// nextInRun, when given, keeps the next alarm time of this run: should smsalarmday not be saved,
// the alarm is still not queued again before that time.
BalanceResult balanceTick(store::Db& db, const store::Clock& clock, store::IniFile& ini, SmsGateway& gateway,
                          const QString& user, const QString& password, QString* nextInRun = nullptr);

// The same tick in three steps, so that the gateway call can wait on a thread of its own.
// What a due check carries from before the call to after it.
struct BalanceCheck {
  QString threshold;  // smsalarmcount
  QString phone;      // smsalarmphone
  QString interval;   // smsalarmjg, "1" when empty
  QDateTime now;
};
// Before the call: the check when one is due; otherwise none, and notDue says why (NotConfigured, NotDue).
std::optional<BalanceCheck> balanceDue(const store::Clock& clock, const store::IniFile& ini, const QString* nextInRun,
                                       BalanceResult* notDue);
// The gateway's balance reply, trimmed; or, when it gave none, the reason. Never throws; touches
// neither the database nor connect.ini, so it may run on any thread.
struct BalanceAnswer {
  bool answered = false;
  QString reply;
};
BalanceAnswer askBalance(SmsGateway& gateway, const QString& user, const QString& password);
// After the call, on the database's thread: queues the low-balance message when the balance is at
// or below the threshold, and moves smsalarmday. Never throws.
BalanceResult finishBalance(store::Db& db, store::IniFile& ini, const BalanceCheck& check, const BalanceAnswer& answer,
                            QString* nextInRun = nullptr);

}  // namespace sms
