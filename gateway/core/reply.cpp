/*
 * Builds a terminal reply in two stages. replyBody joins the code's head, a fixed block and the
 * padded text; frameReply encodes that as GBK behind the echoed start of the request.
 */
#include "gateway/core/reply.h"

#include "store/gbk.h"

namespace gateway {

namespace {

const QString kBlock = QStringLiteral("10101010101010101010#");
const QChar kFullSpace(0x3000);

QString padded(const QString& text) {
  QString out = text;
  qsizetype bytes = store::gbk::byteLength(text);
  // A full-width space takes two GBK bytes: a 10-byte text gets 95 of them, and a 199-byte text
  // ends at 201. Longer texts are not cut.
  while (bytes < 200) {
    out += kFullSpace;
    bytes += 2;
  }
  return out;
}

}  // namespace

QString replyBody(ReplyCode code, const QString& text, const QString& techNo, const QString& amount) {
  QString head;
  switch (code) {
    case ReplyCode::F0: head = QStringLiteral("f0#"); break;
    case ReplyCode::F1: head = QStringLiteral("f1#"); break;
    case ReplyCode::F2: head = QStringLiteral("f2#"); break;
    case ReplyCode::F3: head = QStringLiteral("f3#") + techNo + QLatin1Char('#'); break;
    case ReplyCode::F4: head = QStringLiteral("f4#") + techNo + QLatin1Char('#'); break;
    case ReplyCode::F6: {
      // "38" becomes "00038"; an amount of five or more characters stays as it is.
      QString a = amount;
      while (a.size() < 5) a.prepend(QLatin1Char('0'));
      head = QStringLiteral("f6#") + a + QLatin1Char('#');
      break;
    }
    case ReplyCode::Q0: head = QStringLiteral("q0#"); break;
    case ReplyCode::Q1: head = QStringLiteral("q1#"); break;
  }
  return head + kBlock + padded(text);
}

QString fullWidth(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    // Tested before the range below, which also contains '.'. There '0' (0x30) plus 0xFEE0 gives
    // U+FF10, the full-width zero.
    if (u == u'.')
      out += QChar(0x3002);
    else if (u >= 0x21 && u <= 0x7E && u != u'*' && u != u'@')
      out += QChar(char16_t(u + 0xFEE0));
    else
      out += c;
  }
  qsizetype b = 0, e = out.size();
  auto blank = [](QChar c) { return c == QLatin1Char(' ') || c.unicode() < 0x20 || c.unicode() == 0x7F; };
  while (b < e && blank(out[b])) ++b;
  while (e > b && blank(out[e - 1])) --e;
  return out.mid(b, e - b);
}

QByteArray frameReply(const QByteArray& request, const QString& body) {
  // An empty body means no reply, so not even the echo prefix is sent.
  if (body.isEmpty()) return {};
  return request.left(11) + store::gbk::encode(body) + '#';
}

}  // namespace gateway
