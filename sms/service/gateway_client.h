#pragma once
#include <QByteArray>
#include <QString>
#include <stdexcept>

#include "sms/service/settings.h"

namespace sms {

// The call could not be made, broke, timed out or got a status outside 2xx. Carries no reply text.
class GatewayFailure : public std::runtime_error {
 public:
  // NotReached: nothing went out (no host, no connection), so the gateway cannot have taken the
  // message. BadStatus: the gateway answered with a status outside 2xx, so it did not take it.
  // Unanswered: the request went out and no usable answer came back (broken off, timed out, a
  // malformed answer): the gateway may have taken it.
  enum Kind { NotReached, BadStatus, Unanswered };
  explicit GatewayFailure(const QString& what, Kind kind = Unanswered)
      : std::runtime_error(what.toStdString()), kind_(kind) {}
  QString text() const { return QString::fromStdString(what()); }
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// The two calls of the SMS gateway. Both return the reply text (the body's first line, GBK decoded
// and clipped, see smsgw::replyText) or throw GatewayFailure.
class SmsGateway {
 public:
  virtual ~SmsGateway() = default;
  virtual QString send(const QString& user, const QString& password, const QString& productId, const QString& mobile,
                       const QString& text) = 0;
  virtual QString balance(const QString& user, const QString& password) = 0;
};

namespace smsgw {

// The byte table: letters, digits and !$'()*-.@_ stay, space becomes '+', every other byte %XX (upper case).
QByteArray encodeBytes(QByteArrayView bytes);
// User, password, product identifier, mobile: their GBK bytes through the table.
QByteArray encodeValue(const QString& value);
// Message content: UTF-8 bytes through the table.
QByteArray encodeContent(const QString& text);

QByteArray sendTarget(const QString& user, const QString& password, const QString& productId, const QString& mobile,
                      const QString& text);
QByteArray balanceTarget(const QString& user, const QString& password);
// The whole request: POST, HTTP/1.0, the five headers, empty body.
QByteArray requestBytes(const GatewayAddress& at, const QByteArray& target);

// The gateway took the message: the reply begins with "1,".
bool accepted(const QString& reply);

struct HttpReply {
  int status = 0;
  QByteArray body;
};
// Parses a complete response (status line, headers, body). `complete` is false while more bytes are
// needed: before the end of the headers, or before Content-Length bytes of body when that header is given.
// `atEnd` says the peer has closed, so a body without Content-Length ends here. `clipped` says the
// reading stopped at kAnswerBound: the body is what came so far.
// Throws GatewayFailure on a malformed response.
bool parseResponse(const QByteArray& bytes, bool atEnd, HttpReply* out, bool clipped = false);

// No more of an answer is read: a gateway that sends megabytes costs no memory. Its first line is
// all the programs keep of it.
constexpr qsizetype kAnswerBound = 4096;
// The reply text kept of a body: its first line, at most this many characters.
constexpr qsizetype kReplyChars = 100;
QString replyText(const QByteArray& body);

}  // namespace smsgw

// Bounds of one exchange: the connection within connectMs, the whole answer within totalMs.
struct GatewayTimeouts {
  int connectMs = 3000;
  int totalMs = 10000;
};

// HTTP/1.0 client on QTcpSocket: one connection per call, closed after the answer. It blocks the
// calling thread with the socket's own waits and runs no event loop, so no timer tick of that
// thread can start inside a call; the time-outs bound how long it blocks. It keeps no state
// between calls, so a call may run on any thread. The dispatch timer's send, the balance watch and
// the send settings' balance query each run it on a thread of their own.
class HttpSmsGateway final : public SmsGateway {
 public:
  explicit HttpSmsGateway(GatewayAddress at, GatewayTimeouts timeouts = {});
  QString send(const QString& user, const QString& password, const QString& productId, const QString& mobile,
               const QString& text) override;
  QString balance(const QString& user, const QString& password) override;

  const GatewayAddress& address() const { return at_; }

 private:
  QString exchange(const QByteArray& target);

  GatewayAddress at_;
  GatewayTimeouts timeouts_;
};

}  // namespace sms
