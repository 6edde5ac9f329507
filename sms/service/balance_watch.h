#pragma once
#include <QString>

class Clock;
class Db;
class IniFile;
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
BalanceResult balanceTick(Db& db, const Clock& clock, IniFile& ini, SmsGateway& gateway, const QString& user,
                          const QString& password, QString* nextInRun = nullptr);
