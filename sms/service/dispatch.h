#pragma once
#include <QString>

class Clock;
class Db;
class SmsGateway;
struct SmsSettings;

// What one dispatch tick did.
struct DispatchResult {
  enum Kind {
    Idle,          // no row qualified
    BadPhone,      // failed without a call: the phone is not 11 bytes
    Sent,          // reply began with "1,"
    Retry,         // refused, stays waiting with one more attempt counted
    Failed,        // refused for the fourth time
    GatewayDown,   // the call failed: the row is untouched
    Error,         // database or conversion error: the row is untouched
  };
  Kind kind = Idle;
  QString fid;
  QString detail;  // reply text, or the reason of a GatewayDown / Error
};

// Sends the oldest waiting message (fcount at most 3; with onlyMarketing also a product other than
// the notification one) and writes the outcome into its row by fid. currentProductId takes the
// row's fadg. Never throws: every error leaves the row as it was.
DispatchResult dispatchTick(Db& db, const Clock& clock, SmsGateway& gateway, const SmsSettings& settings,
                            QString& currentProductId);

// A phone as the loop sends it: blanks and control characters cut from both ends.
QString trimPhone(const QString& phone);
