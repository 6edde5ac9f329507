/*
 * Converts between UTF-16 text and GBK bytes through two lookup tables, filled from iconv on first
 * use and only read afterwards. Bytes and characters below 0x80 bypass the tables, and
 * charWidthAt() tells both decoders whether a byte starts a pair. encode() and decode() put a
 * substitute where there is no mapping; decodeFaithful() escapes such bytes as text instead, and
 * encodeFaithful() turns the escapes back into bytes. byteLength() counts by encode()'s rules
 * without producing the bytes, and leftBytes() cuts with it.
 */
#include "store/gbk.h"

#include <iconv.h>

#include <QHash>
#include <array>
#include <memory>

namespace store {

namespace gbk {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool isTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// Two-byte table built once from the C library's GBK converter.
struct Tables {
  std::array<char16_t, 0x10000> decode{};  // index lead<<8|trail; 0 = unmapped
  QHash<char16_t, quint16> encode;
  bool loaded = false;

  // Tries all 126 x 190 = 23940 pairs. If the converter cannot be opened, both tables stay empty
  // and loaded stays false, which is what available() reports.
  Tables() {
    iconv_t cd = iconv_open("UTF-16LE", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    loaded = true;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        if (trail == 0x7F) continue;
        char in[2] = {char(lead), char(trail)};
        char out[8];
        char* ip = in;
        char* op = out;
        size_t il = 2, ol = sizeof out;
        // Back to the converter's initial state, so that a pair that failed cannot affect the next
        // one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // A pair counts only if both bytes were consumed and gave exactly one UTF-16 unit;
        // otherwise its decode entry stays 0.
        if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || il != 0 || sizeof out - ol != 2) continue;
        // Low byte first: D6 D0 comes out as 2D 4E, giving 0x4E2D. Without uchar a byte from 0x80
        // up would sign-extend over the other half.
        const char16_t ch = char16_t(uchar(out[0]) | (uchar(out[1]) << 8));
        decode[size_t(lead << 8 | trail)] = ch;
        // Where several pairs decode to one character, the lowest pair wins; decodeFaithful()
        // checks against this choice.
        if (!encode.contains(ch)) encode.insert(ch, quint16(lead << 8 | trail));
      }
    }
    iconv_close(cd);
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

bool available() { return tables().loaded; }

int charWidthAt(QByteArrayView bytes, qsizetype pos) {
  // Looks at byte ranges only, so an unmapped pair is still 2 wide. pos must be at the start of a
  // character, because trail values overlap both ASCII and the lead range.
  if (pos + 1 < bytes.size() && isLead(uchar(bytes[pos])) && isTrail(uchar(bytes[pos + 1]))) return 2;
  return 1;
}

QByteArray encode(QStringView text) {
  const Tables& t = tables();
  // Written through a pointer into a buffer large enough: every datagram and reply passes here.
  QByteArray out(text.size() * 2, Qt::Uninitialized);
  char* p = out.data();
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i].unicode();
    if (ch < 0x80) {
      *p++ = char(ch);
      continue;
    }
    // Steps over the low half, so a surrogate pair gives one '?' and not two; byteLength() counts
    // it the same way.
    if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    auto it = t.encode.constFind(ch);
    if (it == t.encode.cend()) {
      *p++ = '?';
    } else {
      *p++ = char(*it >> 8);
      *p++ = char(*it & 0xFF);
    }
  }
  out.truncate(p - out.constData());
  return out;
}

QStringList unencodable(QStringView text) {
  const Tables& t = tables();
  QStringList out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i].unicode();
    if (ch < 0x80) continue;
    // A surrogate pair is reported whole, as one two-unit string; a lone surrogate is reported by
    // itself.
    const bool pair = QChar::isHighSurrogate(ch) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    const QString one = text.mid(i, pair ? 2 : 1).toString();
    if (pair) ++i;
    if (!pair && t.encode.contains(ch)) continue;
    if (!out.contains(one)) out << one;
  }
  return out;
}

QString decode(QByteArrayView bytes) {
  const Tables& t = tables();
  QString out(bytes.size(), Qt::Uninitialized);
  QChar* p = out.data();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const uchar c = uchar(bytes[i]);
    if (c < 0x80) {
      *p++ = QChar(c);
    } else if (charWidthAt(bytes, i) == 2) {
      const char16_t ch = t.decode[size_t(c << 8 | uchar(bytes[i + 1]))];
      *p++ = QChar(ch ? ch : kReplacement);
      // The trail byte is consumed even when the pair is unmapped: one U+FFFD stands for both
      // bytes.
      ++i;
    } else {
      *p++ = QChar(kReplacement);
    }
  }
  out.truncate(p - out.constData());
  return out;
}

QString decodeFaithful(QByteArrayView bytes) {
  const Tables& t = tables();
  static const char kHex[] = "0123456789ABCDEF";
  // At most four characters a byte ("\\xHH").
  QString out(bytes.size() * 4, Qt::Uninitialized);
  QChar* p = out.data();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const uchar c = uchar(bytes[i]);
    if (c == '\\') {
      *p++ = QLatin1Char('\\');
      *p++ = QLatin1Char('\\');
      continue;
    }
    if (c < 0x80) {
      *p++ = QChar(c);
      continue;
    }
    // When a pair fails the check below, only its lead byte is escaped; the trail byte goes
    // through the loop on its own, so a trail of 0x5C is doubled like any other backslash.
    if (charWidthAt(bytes, i) == 2) {
      const quint16 pair = quint16(c << 8 | uchar(bytes[i + 1]));
      const char16_t ch = t.decode[pair];
      // A pair that shares its character with another pair would come back as the other one.
      if (ch && t.encode.value(ch) == pair) {
        *p++ = QChar(ch);
        ++i;
        continue;
      }
    }
    *p++ = QLatin1Char('\\');
    *p++ = QLatin1Char('x');
    *p++ = QLatin1Char(kHex[c >> 4]);
    *p++ = QLatin1Char(kHex[c & 0xF]);
  }
  out.truncate(p - out.constData());
  out.squeeze();  // the text may be kept (console lines): not four times its size
  return out;
}

QByteArray encodeFaithful(QStringView text) {
  auto hexValue = [](QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return int(u - '0');
    if (u >= 'A' && u <= 'F') return int(u - 'A' + 10);
    return -1;
  };
  QByteArray out;
  out.reserve(text.size() * 2);
  qsizetype plain = 0;  // start of the run not yet encoded
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A backslash that starts no escape, or ends the text, just stays in the plain run.
    if (text[i] != QLatin1Char('\\') || i + 1 >= text.size()) continue;
    if (text[i + 1] == QLatin1Char('\\')) {
      out += encode(text.mid(plain, i - plain));
      out += '\\';
      plain = i + 2;
      ++i;
    } else if (text[i + 1] == QLatin1Char('x') && i + 3 < text.size() && hexValue(text[i + 2]) >= 0 &&
               hexValue(text[i + 3]) >= 0) {
      out += encode(text.mid(plain, i - plain));
      // Exactly two digits are taken: "\xFFA" gives the byte 15 << 4 | 15 = 0xFF, and the 'A'
      // starts the next plain run.
      out += char(hexValue(text[i + 2]) << 4 | hexValue(text[i + 3]));
      plain = i + 4;
      i += 3;
    }
  }
  out += encode(text.mid(plain));
  return out;
}

qsizetype byteLength(QStringView text) {
  qsizetype n = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      ++i;
      n += 1;  // written as '?'
    } else if (c.unicode() < 0x80) {
      n += 1;
    } else {
      n += tables().encode.contains(c.unicode()) ? 2 : 1;
    }
  }
  return n;
}

QString leftBytes(QStringView text, qsizetype maxBytes) {
  qsizetype used = 0;
  qsizetype i = 0;
  for (; i < text.size(); ++i) {
    // For "a中b" the widths are 1, 2, 1: maxBytes 3 gives "a中", maxBytes 2 only "a".
    const qsizetype w = byteLength(text.mid(i, 1));
    if (used + w > maxBytes) break;
    used += w;
  }
  return text.left(i).toString();
}

}  // namespace gbk

}  // namespace store
