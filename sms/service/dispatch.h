#pragma once
#include <QString>

class Clock;
class Db;
class SendJournal;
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
    GatewayDown,   // the gateway could not be reached, nothing went out: the row is untouched
    GatewayError,  // the gateway answered with an error status: counted as an attempt, goes behind
    Unanswered,    // the request went out without a usable answer: the gateway may have taken it,
                   // so it is counted as an attempt and failed, never sent again by itself
    Error,         // database, journal or conversion error; see detail
  };
  Kind kind = Idle;
  QString fid;
  QString detail;  // reply text, or the reason of a GatewayDown / Error
};

// Sends the oldest waiting message (fcount at most 3; with onlyMarketing also a product other than
// the notification one) and writes the outcome into its row by fid. currentProductId takes the
// row's fadg. Never throws.
//
// No message the gateway may have taken goes out twice: the submission is journalled before it
// leaves, and a tick first writes what the journal still holds (an acceptance whose row update
// failed, or a submission whose outcome never came, from this run or one that crashed) into the
// rows; while that fails, nothing new is sent. The journal keeps the answer that came back
// (accepted, refused, an error status) until its row holds it; only a submission that got no
// answer has an unknown outcome, which counts as an attempt and fails the row ("重发" at the desk
// sends it again on purpose). A submission whose journal entry cannot be saved is not made: the
// row stays waiting. Every attempt re-stamps fdatetime, so a message that keeps failing goes
// behind the others.
DispatchResult dispatchTick(Db& db, const Clock& clock, SmsGateway& gateway, const SmsSettings& settings,
                            QString& currentProductId, SendJournal& journal);

// A phone as the loop sends it: blanks and control characters cut from both ends.
QString trimPhone(const QString& phone);
