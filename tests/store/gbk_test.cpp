/*
 * Checks the GBK conversions in store::gbk at the level of single bytes. Two ways of decoding are
 * covered: decode puts U+FFFD in place of invalid bytes and so loses them, while decodeFaithful
 * writes them as \xNN text that encodeFaithful turns back into the same bytes. Byte lengths and
 * cutting to a byte limit are checked too.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "store/gbk.h"

TEST(Gbk, RoundTripsMixedTextWithByteCounts) {
  const QString text = QStringLiteral("场内预约技师 No.1　");
  const QByteArray bytes = store::gbk::encode(text);
  // Six Chinese characters of two bytes, five ASCII bytes for " No.1" and two for the ideographic
  // space make 19.
  EXPECT_EQ(bytes.size(), 6 * 2 + 5 + 2);
  EXPECT_EQ(store::gbk::byteLength(text), bytes.size());
  EXPECT_EQ(store::gbk::decode(bytes), text);
  EXPECT_EQ(store::gbk::encode(QStringLiteral("　")), QByteArray("\xA1\xA1"));
}

TEST(Gbk, InvalidBytesDecodeToReplacementWithoutLosingNeighbours) {
  // The literal with \xFF is split in two because a hex escape takes in every hex digit after it,
  // and 'b' is one.
  struct Case {
    QByteArray bytes;
    QString text;
  } cases[] = {
      {QByteArray("a\xFF"
                  "b"),
       QStringLiteral("a\uFFFDb")},
      {QByteArray("ab\xB3"), QStringLiteral("ab\uFFFD")},    // lead byte cut off at the end
      {QByteArray("\xB3#12"), QStringLiteral("\uFFFD#12")},  // '#' is never a trail byte
      {QByteArray("\x80"
                  "x"),
       QStringLiteral("\uFFFDx")},
  };
  for (const auto& c : cases) EXPECT_EQ(store::gbk::decode(c.bytes), c.text) << c.bytes.toHex().constData();
}

TEST(Gbk, LeftBytesNeverSplitsACharacter) {
  const QString text = QStringLiteral("a技师b");
  // The text is 1 + 2 + 2 + 1 = 6 bytes. A limit of 2 leaves one byte after "a", too few for the
  // next character, so the result is shorter than the limit; a limit of 3 fits exactly.
  EXPECT_EQ(store::gbk::leftBytes(text, 2), QStringLiteral("a"));
  EXPECT_EQ(store::gbk::leftBytes(text, 3), QStringLiteral("a技"));
  EXPECT_EQ(store::gbk::leftBytes(text, 100), text);
}

TEST(Gbk, UnencodableCharacterBecomesQuestionMark) {
  // The emoji is two UTF-16 units in a QString, yet it gives a single '?', so the length is 3 and
  // not 4.
  EXPECT_EQ(store::gbk::encode(QStringLiteral("x\U0001F600y")), QByteArray("x?y"));
  EXPECT_EQ(store::gbk::byteLength(QStringLiteral("x\U0001F600y")), 3);
}

TEST(Gbk, FaithfulTextGivesBackEveryByte) {
  struct Case {
    QByteArray bytes;
    QString text;
  } cases[] = {
      {QByteArray("101#0#12#0#"), QStringLiteral("101#0#12#0#")},
      {store::gbk::encode(QStringLiteral("足疗101　")), QStringLiteral("足疗101　")},
      {QByteArray("a\xFF"
                  "b"),
       QStringLiteral("a\\xFFb")},
      {QByteArray("\x80"
                  "x"),
       QStringLiteral("\\x80x")},
      {QByteArray("\xB3#12"), QStringLiteral("\\xB3#12")},
      {QByteArray("ab\xB3"), QStringLiteral("ab\\xB3")},
      // A received backslash is doubled, so a received "\x41" is not taken for the byte 0x41.
      {QByteArray("a\\x41\\"), QStringLiteral("a\\\\x41\\\\")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.toHex().constData());
    EXPECT_EQ(store::gbk::decodeFaithful(c.bytes), c.text);
    EXPECT_EQ(store::gbk::encodeFaithful(c.text), c.bytes);
  }
  // Every byte pair, valid GBK or not, comes back as it was; two different pairs never share a text.
  QSet<QString> seen;
  // Walks all 256 * 256 pairs, stopping at the first that does not come back.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const QByteArray pair = QByteArray(1, char(a)) + char(b);
      const QString text = store::gbk::decodeFaithful(pair);
      ASSERT_EQ(store::gbk::encodeFaithful(text), pair) << pair.toHex().constData();
      seen.insert(text);
    }
  }
  // The set drops repeated texts, so the full 65536 means that no two pairs were decoded alike.
  EXPECT_EQ(seen.size(), 65536);
}
