#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace store {

class Db;

// One row of sms_mess, each value as the database gives it (text; null and empty alike as "").
// A list that loads fewer columns leaves the others empty.
struct SmsMessage {
  QString fid;
  QString name;        // fname
  QString phone;       // fphone
  QString text;        // fmess
  QString dateTime;    // fdatetime, "yyyy-MM-dd HH:mm:ss"
  QString state;       // fstate
  QString type;        // ftype
  QString product;     // fadg
  QString count;       // fcount, attempts made
  QString leaseOwner;  // flease_owner: the sender holding the row, empty when free
};

// A message to queue. A null field is written as NULL.
struct NewSms {
  QString name;
  QString phone;
  QString text;
  QString type;
  QString product;
};

// The desk's search: a date range of whole days, and each non-empty field as an equal condition.
struct SmsSearch {
  QDate from, to;
  QString name, phone, product, type;
  QString state;  // empty or "全部": every state
};

struct SmsStateCounts {
  int waiting = 0;
  int sent = 0;
  int failed = 0;
  bool operator==(const SmsStateCounts&) const = default;
};

// The text message queue (sms_mess): every statement on it. Writes that stamp fdatetime take
// the time from the connection's clock. State words go in as parameters: on SQL Server that
// keeps them Unicode without N'' literals.
class SmsQueue {
 public:
  explicit SmsQueue(Db& db);

  // Queues a waiting message, stamped now.
  void queueMessage(const NewSms& m);
  // True when this phone already has this text, in any state.
  bool hasMessage(const QString& phone, const QString& text);
  bool anyWaiting();
  // Deletes every waiting message no sender holds; returns how many.
  int deleteAllWaiting();

  // How long a claimed message stays leased: far beyond the gateway's bound of one exchange and the
  // row update after it, so only a sender that is gone (or cut off from the database) outlives it.
  static constexpr int kLeaseSeconds = 60;

  // The oldest waiting message with at most three attempts made that no sender holds (free, or its
  // lease run out); a non-empty skipProduct leaves out the rows of that product and those with
  // none. Fields fid and, for a lease run out, leaseOwner.
  std::optional<SmsMessage> nextToSend(const QString& skipProduct = {});
  // Leases a free waiting row to `lease` for kLeaseSeconds on the database's clock. False when
  // another sender (or the desk) changed it first.
  bool claim(qlonglong fid, const QString& lease);
  // The row under this lease; fields fid, phone, text, count, product.
  std::optional<SmsMessage> leased(qlonglong fid, const QString& lease);

  // The outcome of a send, written only under the lease it was sent with (an empty lease: a row
  // that holds none, as a journal of an older run left it), which each of them ends. Each returns
  // false when the row no longer holds that lease.
  // Accepted by the gateway: sent, ftype takes the reply.
  bool markSent(qlonglong fid, const QString& reply, const QString& lease);
  // A number that cannot be sent: failed with four attempts and ftype saying why.
  bool markBadNumber(qlonglong fid, const QString& lease);
  // One attempt more on a row still waiting (counted up to three) and stamped now, so it goes
  // behind the others; it fails when `fail` or when three were already made. A non-null reply
  // goes into ftype.
  bool countAttempt(qlonglong fid, bool fail, const QString& reply, const QString& lease);
  // Nothing went out: the row is free again, as it was.
  bool release(qlonglong fid, const QString& lease);
  // A lease that ran out is settled as a submission whose outcome is unknown: one attempt counted
  // and the row failed, never sent again by itself. True when this row had one.
  bool settleExpiredLease(qlonglong fid);

  // Rows of the day range (and the state, when one is chosen), oldest first (rows of one time by fid).
  QList<SmsMessage> liveList(const QDate& from, const QDate& to, const QString& state);
  // Waiting, sent and failed rows of the day range.
  SmsStateCounts countByState(const QDate& from, const QDate& to);
  // Whether the queue moves: the time of the oldest waiting message a sender would take (at most
  // three attempts made; skipProduct as in nextToSend) and of the newest one that left the queue
  // (sent or failed), each "yyyy-MM-dd HH:mm:ss", empty when there is none. Every outcome and
  // every attempt stamps its row, so a queue that moves keeps both close to now.
  struct Movement {
    QString oldestWaiting;
    QString lastDone;
  };
  Movement movement(const QString& skipProduct = {});
  // Every field of the rows meeting each condition that applies.
  QList<SmsMessage> search(const SmsSearch& s);
  // The same rows as the desk's lists show them, oldest first (rows of one time by fid), counted
  // and read a page at a time: each an index range of the day, never the whole day's rows.
  int listCount(const SmsSearch& s);
  // `count` rows from the offset-th (0 the first); every field.
  QList<SmsMessage> listPage(const SmsSearch& s, int offset, int count);
  // The place of the row in that order (0 the first), or -1 when it does not meet the conditions.
  int listPosition(qlonglong fid, const SmsSearch& s);

  // Why the desk may not change a row: its state now (null when there is no such row) and whether a
  // sender holds it (a lease run out is settled first, see settleExpiredLease).
  struct DeskView {
    QString state;
    bool leased = false;
  };
  DeskView deskView(qlonglong fid);
  // Name, phone and text of a row not sent and not held by a sender; returns the rows changed.
  int editUnsent(qlonglong fid, const QString& name, const QString& phone, const QString& text);
  int deleteUnsent(qlonglong fid);
  // Waiting again, whatever its state, with no attempt counted, unless a sender holds it.
  bool requeue(qlonglong fid);

 private:
  Db& db_;
};

}  // namespace store
