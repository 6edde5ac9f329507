#include <gtest/gtest.h>

#include "store/gbk.h"

TEST(Gbk, RoundTripsMixedTextWithByteCounts) {
  const QString text = QStringLiteral("场内预约技师 No.1　");
  const QByteArray bytes = gbk::encode(text);
  EXPECT_EQ(bytes.size(), 6 * 2 + 5 + 2);
  EXPECT_EQ(gbk::byteLength(text), bytes.size());
  EXPECT_EQ(gbk::decode(bytes), text);
  EXPECT_EQ(gbk::encode(QStringLiteral("　")), QByteArray("\xA1\xA1"));
}

TEST(Gbk, InvalidBytesDecodeToReplacementWithoutLosingNeighbours) {
  struct Case {
    QByteArray bytes;
    QString text;
  } cases[] = {
      {QByteArray("a\xFF" "b"), QStringLiteral("a\uFFFDb")},
      {QByteArray("ab\xB3"), QStringLiteral("ab\uFFFD")},          // lead byte cut off at the end
      {QByteArray("\xB3#12"), QStringLiteral("\uFFFD#12")},         // '#' is never a trail byte
      {QByteArray("\x80" "x"), QStringLiteral("\uFFFDx")},
  };
  for (const auto& c : cases) EXPECT_EQ(gbk::decode(c.bytes), c.text) << c.bytes.toHex().constData();
}

TEST(Gbk, LeftBytesNeverSplitsACharacter) {
  const QString text = QStringLiteral("a技师b");
  EXPECT_EQ(gbk::leftBytes(text, 2), QStringLiteral("a"));
  EXPECT_EQ(gbk::leftBytes(text, 3), QStringLiteral("a技"));
  EXPECT_EQ(gbk::leftBytes(text, 100), text);
}

TEST(Gbk, UnencodableCharacterBecomesQuestionMark) {
  EXPECT_EQ(gbk::encode(QStringLiteral("x\U0001F600y")), QByteArray("x?y"));
  EXPECT_EQ(gbk::byteLength(QStringLiteral("x\U0001F600y")), 3);
}
