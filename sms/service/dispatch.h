#pragma once
#include <QString>

namespace store {
class Db;
}  // namespace store

namespace sms {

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
    Expired,       // another sender's lease on the row ran out: its outcome is unknown, so it is
                   // counted as an attempt and failed, never sent again by itself; detail: that sender
    LeaseLost,     // the outcome came after the row had left this sender's lease (it ran out and was
                   // settled as above): not written; detail: the outcome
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
// Another Textpost (a second desk, the old machine on the first day) may send from the same
// database, so a message is claimed before it is read and sent: a lease in the row (who, and until
// when on the database's clock), taken by a conditional update that must change exactly that row.
// Its outcome is written only under that lease, which ends with it; a row whose lease ran out (its
// sender gone) is settled by whoever meets it first as a submission with an unknown outcome.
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
DispatchResult dispatchTick(store::Db& db, SmsGateway& gateway, const SmsSettings& settings, QString& currentProductId,
                            SendJournal& journal);

// One tick in three steps, so the gateway call can run on another thread while every database
// and journal write stays on the caller's: prepareDispatch settles the journal, picks the row and
// journals the submission; callGateway makes the call (touches nothing but the gateway);
// finishDispatch writes the answer. dispatchTick runs the three in a row.
struct PendingSend {
  qlonglong fid = 0;
  int count = 0;
  QString product;
  QString phone;
  QString content;  // the message with the signature
  QString lease;    // the row's lease, held until the outcome is written
};
struct SendOutcome {
  enum Kind { Answered, Failure, Broken };  // Broken: anything else the call threw
  Kind kind = Answered;
  int failure = 0;  // GatewayFailure::Kind
  QString text;     // the reply, or the failure's reason
};
// True when a submission is to go out: its journal entry is saved and `send` describes it.
// Otherwise `r` holds the whole tick's outcome.
bool prepareDispatch(store::Db& db, const SmsSettings& settings, QString& currentProductId, SendJournal& journal,
                     PendingSend& send, DispatchResult& r);
// Never throws; safe on any thread as long as the gateway is.
SendOutcome callGateway(SmsGateway& gateway, const QString& user, const QString& password, const PendingSend& send);
DispatchResult finishDispatch(store::Db& db, SendJournal& journal, const PendingSend& send, const SendOutcome& outcome);

// The lease name of this Textpost's next claim: host, process, a random tag of this run and a count.
QString newLease();

// A phone as the loop sends it: blanks and control characters cut from both ends.
QString trimPhone(const QString& phone);

}  // namespace sms
