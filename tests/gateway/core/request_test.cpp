/*
 * Checks, without a socket, the steps between a request's bytes and the reply's: the header is cut
 * by position, the arguments are read field by field, a command makes a body, and the framing puts
 * the start of the request before it. The stored and shown forms, which hide the secret of code
 * 09, are checked beside them. The tests are mostly tables run in one loop, so a new case is
 * usually one more row. Only the dispatch test needs a database.
 */
#include <gtest/gtest.h>

#include "store/secret.h"

#include <QCryptographicHash>

#include "gateway/core/datagram_handler.h"
#include "gateway/core/dispatcher.h"
#include "gateway/core/reply.h"
#include "gateway/core/request.h"
#include "store/gbk.h"
#include "tests/support/gateway_harness.h"

namespace {

// Carries its own '#', so the expected bodies below join it directly to the text.
const QString kBlock = QStringLiteral("10101010101010101010#");
// Ideographic spaces take two bytes each in GBK, so 100 of them fill the 200 bytes of a reply's
// text.
QString spaces(int n) { return QString(n, QChar(0x3000)); }

// Reads fields by a small script: 'n' next(), a digit k nextFirst(k).
QStringList readFields(const QByteArray& args, const char* script) {
  // One reader serves the whole script, since its position carries over from call to call: "3n"
  // reads the second field only because the first call moved past the first '#'.
  gateway::FieldReader f(args);
  QStringList out;
  // A single digit is the whole length, so a script can ask for at most nine characters.
  for (const char* c = script; *c; ++c) out << (*c == 'n' ? f.next() : f.nextFirst(*c - '0'));
  return out;
}

}  // namespace

TEST(Request, HeaderCutsOfShortAndFullRequests) {
  // Counted from 0, the room is bytes 0 to 2, the code bytes 6 and 7, the mode byte 9, and the
  // arguments start at byte 11. A request that ends early gives what is there: "101#0#1" has only
  // byte 6, so its code is "1" and its mode is empty.
  const struct {
    QByteArray bytes;
    QString room, code, mode;
    QByteArray args;
  } cases[] = {
      {"101#0#12#0#a#b#", "101", "12", "0", "a#b#"},
      {"101#0#12#0#", "101", "12", "0", ""},
      {"101#0#1", "101", "1", "", ""},
      {"10", "10", "", "", ""},
      {"", "", "", "", ""},
      {"101x0y03z1w", "101", "03", "1", ""},  // separators are not checked
  };
  for (const auto& c : cases) {
    const gateway::Request r = gateway::Request::parse(c.bytes);
    EXPECT_EQ(r.roomCode, c.room) << c.bytes.constData();
    EXPECT_EQ(r.code, c.code) << c.bytes.constData();
    EXPECT_EQ(r.mode, c.mode) << c.bytes.constData();
    EXPECT_EQ(r.args, c.args) << c.bytes.constData();
  }
}

TEST(Request, FieldsAndFirstCharacters) {
  const struct {
    QByteArray args;
    // Some scripts read past the last field on purpose: that gives empty strings, not an error.
    const char* script;
    QStringList fields;
  } cases[] = {
      {"a#b#", "nnn", {"a", "b", ""}},
      {"a#b", "nnn", {"a", "", ""}},                          // no '#' left: this and every later field empty
      {"#x#", "nn", {"", "x"}},                               // empty field
      {"12345#x#", "3n", {"123", "x"}},                       // first 3, then past the next '#'
      {"1#x#", "3n", {"1", "x"}},                             // shorter than 3: ends at its '#'
      {"abcdef", "3n", {"abc", ""}},                          // taken whether or not a '#' follows
      {store::gbk::encode(u"技师甲#2#"), "1n", {"技", "2"}},  // characters, not bytes
      {store::gbk::encode(u"a技b#"), "2", {"a技"}},
      {"q#", "nnn", {"q", "", ""}},
      {QByteArray("\x81#z#"), "nn", {QString(QChar(0xFFFD)), "z"}},  // a lone lead byte never swallows '#'
  };
  for (const auto& c : cases)
    EXPECT_EQ(readFields(c.args, c.script), c.fields) << c.args.toStdString() << " " << c.script;
}

TEST(Reply, BodiesAndPadding) {
  const QString t199 = QString(199, QLatin1Char('x')), t250 = QString(250, QLatin1Char('y'));
  // Padding comes in two-byte spaces, so a text with an odd byte count passes 200 by one: "x" gets
  // 100 spaces and ends at 201, while "ab" gets 99 and ends at exactly 200. Longer texts are not
  // cut. The number of f3 and f4 goes in as given; that of f6 is filled with zeros to five digits,
  // and a longer one stays whole.
  const struct {
    QString body, expected;
  } cases[] = {
      {gateway::info(QStringLiteral("好")), "f0#" + kBlock + QStringLiteral("好") + spaces(99)},
      {gateway::accepted(QString()), "f1#" + kBlock + spaces(100)},
      {gateway::refused(QStringLiteral("ab")), "f2#" + kBlock + "ab" + spaces(99)},
      {gateway::replyBody(gateway::ReplyCode::F3, "x", "7"),
       "f3#7#" + kBlock + "x" + spaces(100)},  // odd length ends at 201
      {gateway::replyBody(gateway::ReplyCode::F4, "x", "12"), "f4#12#" + kBlock + "x" + spaces(100)},
      {gateway::replyBody(gateway::ReplyCode::F6, "x", {}, "12"), "f6#00012#" + kBlock + "x" + spaces(100)},
      {gateway::replyBody(gateway::ReplyCode::F6, "x", {}, "123456"), "f6#123456#" + kBlock + "x" + spaces(100)},
      {gateway::replyBody(gateway::ReplyCode::Q0, "x"), "q0#" + kBlock + "x" + spaces(100)},
      {gateway::replyBody(gateway::ReplyCode::Q1, "x"), "q1#" + kBlock + "x" + spaces(100)},
      {gateway::info(t199), "f0#" + kBlock + t199 + spaces(1)},
      {gateway::info(t250), "f0#" + kBlock + t250},
      {gateway::info(QString(100, QChar(0x4E00))),
       "f0#" + kBlock + QString(100, QChar(0x4E00))},  // 200 bytes: unchanged
  };
  for (const auto& c : cases) EXPECT_EQ(c.body, c.expected);
  // Subtracting the part before the text leaves the text alone: 199 bytes and one space of two
  // make 201.
  EXPECT_EQ(store::gbk::byteLength(gateway::info(t199)) - store::gbk::byteLength(QString("f0#" + kBlock)), 201);
}

TEST(Reply, FullWidth) {
  // Outer white space is trimmed first. Letters and digits move up by 0xFEE0, so '1' (U+0031)
  // becomes U+FF11, but '.' turns into the Chinese full stop, and '*' and '@' stay as they are.
  const struct {
    QString in, out;
  } cases[] = {
      {"  a b. ", QStringLiteral("ａ ｂ。")},
      {"Room-101!", QStringLiteral("Ｒｏｏｍ－１０１！")},
      {"*@", "*@"},
      {"\t12\r\n", QStringLiteral("１２")},
      {QStringLiteral("技师3号"), QStringLiteral("技师３号")},
      {"~{}", QStringLiteral("～｛｝")},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(gateway::fullWidth(c.in), c.out) << c.in.toStdString();
}

TEST(Reply, FramingEchoesUpToElevenBytes) {
  // Eleven bytes reach just past the '#' after the mode, so the arguments x and y do not travel
  // back. A shorter request is echoed whole, with no separator added before the body.
  EXPECT_EQ(gateway::frameReply("101#0#12#0#x#y#", "f0#b"), QByteArray("101#0#12#0#f0#b#"));
  EXPECT_EQ(gateway::frameReply("101#0#12", "f0#b"), QByteArray("101#0#12f0#b#"));
  // An empty body yields no bytes at all, not even the echo; this is how a silent command stays
  // silent.
  EXPECT_EQ(gateway::frameReply("101#0#12#0#", QString()), QByteArray());
  EXPECT_EQ(gateway::frameReply("101#0#12#0#", QStringLiteral("好")), QByteArray("101#0#12#0#\xBA\xC3#"));
}

TEST(Request, StoredAndShownForms) {
  // Computed here, not written out, because the digest depends on the key of the machine running
  // the test.
  const QByteArray digest1 = store::secret::keyedDigest("1");
  const QByteArray digestEmpty = store::secret::keyedDigest("");
  // Keyed with this machine's key: not the plain hash anyone can compute for every six-digit code.
  EXPECT_NE(digest1, QCryptographicHash::hash("1", QCryptographicHash::Sha256).toHex());
  // 32 bytes of digest written as hexadecimal digits.
  EXPECT_EQ(digest1.size(), 64);
  // Field 4 is counted after the header: a, b, c, then the secret. A closed but empty field 4
  // still gets a digest in the stored form, while the shown form has nothing to mask.
  const struct {
    QByteArray request, stored, shown;
  } cases[] = {
      {"101#0#09#1#a#b#c#1#e#", "101#0#09#1#a#b#c#" + digest1 + "#e#", "101#0#09#1#a#b#c#*#e#"},
      {"101#0#09#1#a#b#c##", "101#0#09#1#a#b#c#" + digestEmpty + "#", "101#0#09#1#a#b#c##"},
      {"101#0#09#1#a#b#c#1", "101#0#09#1#a#b#c#" + digest1, "101#0#09#1#a#b#c#*"},  // unclosed: still hidden
      {"101#0#09#1#a#b#", "101#0#09#1#a#b#", "101#0#09#1#a#b#"},                    // no field 4
      {"101#0#10#1#a#b#c#1#e#", "101#0#10#1#a#b#c#1#e#", "101#0#10#1#a#b#c#1#e#"},  // other codes as received
      {"101#0#09", "101#0#09", "101#0#09"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gateway::storedForm(c.request), c.stored) << c.request.constData();
    EXPECT_EQ(gateway::shownForm(c.request), c.shown) << c.request.constData();
  }
  // The mask has one star per byte, not per character: these two characters are four bytes in GBK.
  EXPECT_EQ(gateway::shownForm(store::gbk::encode(u"101#0#09#1#a#b#c#密码#")), QByteArray("101#0#09#1#a#b#c#****#"));
}

TEST(Dispatch, TwelveSilentCodesAndHandlerErrors) {
  TempParlour p(true);
  gateway::MemoryConsole console;
  gateway::GatewaySettings settings;
  gateway::Context ctx{*p.db, p.clock, settings, console};
  const gateway::CommandTable table = {
      {"13",
       [](gateway::Context& c, const gateway::Request&) -> QString {
         // Written before the throw, so the check after the loop can tell whether dispatch undid
         // it.
         c.db.exec(QStringLiteral("insert into zy_cardset (fcardid) values ('written')"));
         throw store::DbError(QStringLiteral("no such column"));
       }},
      {"20", [](gateway::Context&, const gateway::Request&) -> QString { throw std::logic_error("x"); }},
      {"21",
       [](gateway::Context&, const gateway::Request& r) { return gateway::accepted(gateway::FieldReader(r).next()); }},
      {"30", [](gateway::Context&, const gateway::Request&) { return gateway::info("never"); }},
  };
  // An empty body means no reply. Code 12 has no row in the table and is answered by dispatch
  // itself. Both kinds of exception become a text with the code in full-width digits, and the
  // exception's own message does not reach the terminal.
  const struct {
    QByteArray request;
    QString body;
  } cases[] = {
      {"101#0#12#0#anything#at#all#", gateway::info(QStringLiteral("场内预约技师请直接下单"))},
      {"101#0#13#0#J0001#5#", gateway::info(QStringLiteral("１３号错误"))},
      {"101#0#20#0#1#", gateway::info(QStringLiteral("２０号错误"))},
      {"101#0#21#0#P0001#", gateway::accepted("P0001")},
      {"101#0#14#0#", ""},
      {"101#0#99#0#", ""},
      {"101#0#ab#0#", ""},
      {"101#0#1", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(gateway::dispatch(ctx, gateway::Request::parse(c.request), table), c.body) << c.request.constData();
  // Dispatch turns the error into a reply but does not roll back, so a caller that wants the rows
  // gone has to undo them itself.
  EXPECT_TRUE(p.db->exists(QStringLiteral("select 1 from zy_cardset where fcardid = 'written'")))
      << "rows before the error stay";
  // "30" and "31" are the terminals' acknowledgements: silent even if a row claimed them.
  EXPECT_EQ(gateway::answerRequest(ctx, "101#0#30#0#", table), QByteArray());
}
