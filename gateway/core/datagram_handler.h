#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QTimer>

#include "gateway/core/context.h"
#include "gateway/core/dispatcher.h"
#include "gateway/core/terminal_sender.h"

namespace gateway {

// A request whose row marks a secret field (the gateway's rows: "09" field 4). The stored form
// replaces that field by the machine-keyed digest of its bytes (secret::keyedDigest; equal secrets
// still match), the shown form by one '*' per byte. Every other request comes back unchanged.
QByteArray storedForm(const QByteArray& request, const CommandTable& table = {});
QByteArray shownForm(const QByteArray& request, const CommandTable& table = {});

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
// Nothing waits inside the unit: what the operator must be told is shown after the commit and the
// reply, and a command's network look-up (its prepare step) runs before the unit begins. Should a
// nested event loop still hand over a datagram while a unit runs (this one's, or a tick's), it
// waits its turn and is handled after that unit ends, never inside it.
class DatagramHandler {
 public:
  DatagramHandler(Context& ctx, const CommandTable& table, TerminalSender& sender);

  void handle(const QByteArray& datagram, const QString& senderAddress);
  // Datagrams put off because a unit of work was running.
  qsizetype waiting() const { return waiting_.size(); }

  // The console is emptied right after a successful exchange's line once it holds this many.
  static constexpr int kConsoleLimit = 5000;

 private:
  // The stored reply of a recent successful identical exchange, if any.
  bool findReplay(const QString& stored, const QString& address, QString* reply);
  void record(const QString& stored, const QString& reply, const QString& address, const QString& state);
  // One datagram: the steps above, in its own unit of work.
  // firstRun false: the one further run of a deadlock victim.
  void handleOne(const QByteArray& datagram, const QString& senderAddress, bool firstRun = true);
  // The put-off datagrams, once no unit runs any more.
  void handleWaiting();

  struct Waiting {
    QByteArray datagram;
    QString address;
  };

  Context& ctx_;
  const CommandTable& table_;
  TerminalSender& sender_;
  bool running_ = false;
  QList<Waiting> waiting_;
  QTimer retry_;  // a tick's or a button's unit holds the connection: look again shortly
};

}  // namespace gateway
