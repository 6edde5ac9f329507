/*
 * Talks to the SMS gateway over plain HTTP and hands back the first line of its answer. send and
 * balance each build an encoded request target, and exchange posts it on a fresh socket, gathers
 * bytes and gives the whole buffer to parseResponse again after each read until that reports a
 * full answer. Failures leave as GatewayFailure, whose kind tells the dispatcher whether the
 * message may have been taken. The default kind is Unanswered, so a parsing error counts as a
 * possible delivery.
 */
#include "sms/service/gateway_client.h"

#include "store/vocabulary/sms.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <algorithm>

#include "store/gbk.h"

namespace sms {

namespace smsgw {

QByteArray encodeBytes(QByteArrayView bytes) {
  static const char hex[] = "0123456789ABCDEF";
  QByteArray out;
  out.reserve(bytes.size() * 3);
  for (const char ch : bytes) {
    // Unsigned, because a plain char may be negative from 0x80 up, and b >> 4 would then index
    // before the table. Byte 0xD6 becomes %D6.
    const auto b = static_cast<unsigned char>(ch);
    const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '!' ||
                       b == '$' || b == '\'' || b == '(' || b == ')' || b == '*' || b == '-' || b == '.' || b == '@' ||
                       b == '_';
    if (plain) {
      out.append(char(b));
    } else if (b == ' ') {
      out.append('+');
    } else {
      out.append('%');
      out.append(hex[b >> 4]);
      out.append(hex[b & 0x0F]);
    }
  }
  return out;
}

QByteArray encodeValue(const QString& value) { return encodeBytes(store::gbk::encode(value)); }

// The charset differs from encodeValue: 中 becomes %E4%B8%AD here, but %D6%D0 as a GBK value.
QByteArray encodeContent(const QString& text) { return encodeBytes(text.toUtf8()); }

QByteArray sendTarget(const QString& user, const QString& password, const QString& productId, const QString& mobile,
                      const QString& text) {
  return QByteArray("/sendXSms.do") + "?username=" + encodeValue(user) + "&password=" + encodeValue(password) +
         "&productid=" + encodeValue(productId) + "&mobile=" + encodeValue(mobile) + "&content=" + encodeContent(text);
}

QByteArray balanceTarget(const QString& user, const QString& password) {
  return QByteArray("/balance.do") + "?username=" + encodeValue(user) + "&password=" + encodeValue(password) +
         "&productid=" + store::sms_product::kNotification.toLatin1();  // the balance is always asked on it
}

QByteArray requestBytes(const GatewayAddress& at, const QByteArray& target) {
  QByteArray host = at.host.toUtf8();
  if (at.port != 80) host += ':' + QByteArray::number(at.port);
  // All parameters travel in the target, hence the empty body. Version 1.0 matters: a server must
  // not answer it with a chunked body, which parseResponse does not decode.
  return "POST " + target + " HTTP/1.0\r\n" + "Host: " + host +
         "\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: 0\r\n"
         "Accept: text/html, */*\r\n"
         "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
         "\r\n";
}

bool accepted(const QString& reply) { return reply.startsWith(QLatin1String("1,")); }

QString replyText(const QByteArray& body) {
  // The cut is made on raw bytes before decoding. That cannot split a GBK character, as its second
  // byte is never CR or LF. A body that starts with a line break gives an empty text.
  qsizetype end = 0;
  while (end < body.size() && body[end] != '\r' && body[end] != '\n') ++end;
  QString text = store::gbk::decode(body.left(end));
  if (text.size() > kReplyChars) text.truncate(kReplyChars);
  return text;
}

// Keeps no state between calls and fills `out` just before returning true. False asks for more
// bytes and is possible only while neither atEnd nor clipped is set.
bool parseResponse(const QByteArray& bytes, bool atEnd, HttpReply* out, bool clipped) {
  atEnd = atEnd || clipped;
  qsizetype headEnd = bytes.indexOf("\r\n\r\n");
  qsizetype bodyStart = headEnd + 4;
  // Bare line feeds are accepted as the end of the head too; the body then starts 2 bytes on
  // instead of 4.
  if (headEnd < 0) {
    headEnd = bytes.indexOf("\n\n");
    bodyStart = headEnd + 2;
  }
  if (headEnd < 0) {
    if (clipped) throw GatewayFailure(QStringLiteral("answer head longer than %1 bytes").arg(kAnswerBound));
    if (atEnd)
      throw GatewayFailure(bytes.isEmpty() ? QStringLiteral("no answer") : QStringLiteral("incomplete answer"));
    return false;
  }
  const QList<QByteArray> lines = bytes.left(headEnd).split('\n');
  // "HTTP/1.0 200 OK" splits into three parts, the second being the code. value() gives an empty
  // part when one is missing, so a short line fails the check below instead of reading past the
  // list.
  const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
  bool ok = false;
  const int code = status.value(1).toInt(&ok);
  if (!status.value(0).startsWith("HTTP/") || !ok || status.value(1).size() != 3)
    throw GatewayFailure(QStringLiteral("not an HTTP answer"));
  qsizetype length = -1;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    // Trimming also removes the CR left over from splitting at LF. If Content-Length is repeated,
    // the last one counts.
    const QByteArray line = lines[i].trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0) {
      length = line.mid(colon + 1).trimmed().toLongLong(&ok);
      if (!ok || length < 0) throw GatewayFailure(QStringLiteral("bad Content-Length"));
    }
  }
  const QByteArray body = bytes.mid(bodyStart);
  if (length >= 0) {
    // With Content-Length 10 and 6 bytes here, an open connection means wait, a closed one throws,
    // and a clipped answer is accepted with its 6 bytes.
    if (body.size() < length && !clipped) {
      if (atEnd) throw GatewayFailure(QStringLiteral("answer cut short"));
      return false;
    }
    out->body = body.left(length);
  } else {
    if (!atEnd) return false;  // the body runs until the gateway closes
    out->body = body;
  }
  out->status = code;
  return true;
}

}  // namespace smsgw

HttpSmsGateway::HttpSmsGateway(GatewayAddress at, GatewayTimeouts timeouts) : at_(std::move(at)), timeouts_(timeouts) {}

QString HttpSmsGateway::send(const QString& user, const QString& password, const QString& productId,
                             const QString& mobile, const QString& text) {
  return exchange(smsgw::sendTarget(user, password, productId, mobile, text));
}

QString HttpSmsGateway::balance(const QString& user, const QString& password) {
  return exchange(smsgw::balanceTarget(user, password));
}

QString HttpSmsGateway::exchange(const QByteArray& target) {
  if (at_.host.isEmpty())
    throw GatewayFailure(QStringLiteral("SMS gateway host (smshost) is not set"), GatewayFailure::NotReached);
  const QString where = at_.host + QLatin1Char(':') + QString::number(at_.port);
  // One deadline covers connecting, writing and reading: if connecting took 2000 of 10000 ms, 8000
  // remain. left() stops at 0 because the socket's waits take -1 as no limit.
  QDeadlineTimer total(timeouts_.totalMs);
  auto left = [&total] { return int(std::max<qint64>(0, total.remainingTime())); };

  QTcpSocket sock;
  sock.connectToHost(at_.host, at_.port);
  if (!sock.waitForConnected(std::min(timeouts_.connectMs, left())))
    throw GatewayFailure(QStringLiteral("cannot connect to %1: %2").arg(where, sock.errorString()),
                         GatewayFailure::NotReached);

  // From here on failures use the default kind, Unanswered, since part of the request may already
  // be out.
  sock.write(smsgw::requestBytes(at_, target));
  while (sock.bytesToWrite() > 0)
    if (!sock.waitForBytesWritten(left()))
      throw GatewayFailure(QStringLiteral("sending to %1 failed: %2").arg(where, sock.errorString()));

  // Never more than the bound, in the socket's buffer or here.
  sock.setReadBufferSize(smsgw::kAnswerBound);
  QByteArray got;
  smsgw::HttpReply reply;
  for (;;) {
    // The allowance shrinks as bytes arrive: with 1000 held, at most 3096 more are read, so the
    // total stays within kAnswerBound.
    got += sock.read(smsgw::kAnswerBound - got.size());
    if (got.size() >= smsgw::kAnswerBound) {
      smsgw::parseResponse(got, true, &reply, true);
      break;
    }
    if (sock.state() != QAbstractSocket::ConnectedState) {
      // Bytes may have arrived just before the close, so the buffer is drained once more before
      // the answer is judged as final.
      got += sock.read(smsgw::kAnswerBound - got.size());
      smsgw::parseResponse(got, true, &reply, got.size() >= smsgw::kAnswerBound);
      break;
    }
    if (smsgw::parseResponse(got, false, &reply)) break;
    // A failed wait on a socket that has closed is no time-out: the loop goes round again and
    // takes the closed branch above.
    if (left() <= 0 || (!sock.waitForReadyRead(left()) && sock.state() == QAbstractSocket::ConnectedState))
      throw GatewayFailure(QStringLiteral("no complete answer from %1 within %2 ms").arg(where).arg(timeouts_.totalMs));
  }
  sock.abort();
  if (reply.status < 200 || reply.status > 299)
    throw GatewayFailure(QStringLiteral("%1 answered with status %2").arg(where).arg(reply.status),
                         GatewayFailure::BadStatus);
  return smsgw::replyText(reply.body);
}

}  // namespace sms
