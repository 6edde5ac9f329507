#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QTimer>
#include <functional>
#include <list>
#include <memory>

#include "common/background_call.h"
#include "gateway/core/context.h"
#include "gateway/core/datagram.h"
#include "gateway/core/dispatcher.h"
#include "gateway/core/terminal_sender.h"

namespace gateway {

// Request in, framed reply out (echo prefix + body + "#"); empty when the command gets no reply.
QByteArray answerRequest(Context& ctx, const QByteArray& request, const CommandTable& table,
                         bool* commandFailed = nullptr);

// The replay lookup: parameters fip, stored form, state. It stays on the (fip, fdatetime) index.
QString replayLookupSql(const store::Dialect& d);

// Turns one received datagram into at most one reply: drops unwanted requests, replays the stored
// reply of the same request from the same address within the last minute, records every exchange
// in zy_cmdata and writes the console lines. The request and the reply are kept in zy_cmdata as
// gbk::decodeFaithful() text, so only the same bytes match and a replay sends the bytes first sent.
//
// All or nothing: the replay check, the command and its exchange record run in one transaction,
// and the reply goes out only after the commit, so a crash or a failed commit leaves neither half
// a command nor a reply without its record (the terminal retries onto a clean slate). A command
// that fails is rolled back whole; its error reply and record then go in a fresh transaction. A
// datagram that cannot get the database within the lock wait is answered as a failure on the
// console and written nowhere, so the datagrams behind it are not held up twice.
//
// Nothing waits inside the unit, nor on the main thread: what the operator must be told is shown
// after the commit and the reply, and a command's network look-up (Command::lookUp) runs on a
// thread of its own after the replay check, its datagram parked meanwhile. The other terminals are
// answered while it waits; the parked terminal's later datagrams (a repeat of it too) wait behind
// it, so each terminal is still answered in order and a repeat finds the first one's record. The
// command's unit runs here, on the main thread, once the look-up is back. Should a nested event
// loop still hand over a datagram while a unit runs (this one's, or a tick's), it waits its turn
// and is handled after that unit ends, never inside it.
class DatagramHandler {
 public:
  DatagramHandler(Context& ctx, const CommandTable& table, TerminalSender& sender);
  // Waits for the look-ups still on their way (each gives up within its own time-out).
  ~DatagramHandler();

  void handle(const QByteArray& datagram, const QString& senderAddress);
  // Called once each datagram has been dealt with (answered, replayed, dropped or failed); a
  // parked one only after its look-up and its unit.
  void setDone(std::function<void()> done) { done_ = std::move(done); }
  // Datagrams put off because a unit of work was running or their terminal's earlier datagram is
  // parked.
  qsizetype waiting() const { return waiting_.size(); }
  // Datagrams parked while their look-up runs.
  qsizetype parked() const { return qsizetype(parked_.size()); }

  // The console is emptied right after a successful exchange's line once it holds this many.
  static constexpr int kConsoleLimit = 5000;
  // Look-ups on their way at once; further parked datagrams wait for one to come back.
  static constexpr int kMaxLookUps = 4;

 private:
  struct Parked {
    Datagram datagram;
    LookUp lookUp;
    std::unique_ptr<common::BackgroundCall> call;  // null until its look-up starts
    std::any found;
    bool back = false;
  };

  // The stored reply of a recent successful identical exchange, if any.
  bool findReplay(const Datagram& d, QString* reply);
  void record(const Datagram& d, const QString& reply, const QString& state);
  // One datagram: the steps above, in its own unit of work. lookedUp: it comes back from its
  // look-up, its replay check already made. False when it was parked for a look-up.
  // firstRun false: the one further run of a deadlock victim.
  bool handleOne(Datagram& d, bool lookedUp, bool firstRun = true);
  void park(const Datagram& d, LookUp lookUp);
  void startLookUps();
  bool isParked(const QString& address) const;
  // The datagrams waiting and the look-ups that came back, once no unit runs any more.
  void handleWaiting();

  Context& ctx_;
  const CommandTable& table_;
  TerminalSender& sender_;
  bool running_ = false;
  QList<Datagram> waiting_;
  std::list<Parked> parked_;
  std::function<void()> done_;
  QTimer retry_;  // a tick's or a button's unit holds the connection: look again shortly
};

}  // namespace gateway
