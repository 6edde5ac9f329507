/*
 * Checks the exchange with the gateway at the level of bytes: what send and balance put on the
 * wire, and what becomes of good, broken, slow and oversized answers. RawListener gives a canned
 * response and records the request, while SimProcess plays a whole gateway with a chosen
 * behaviour. A refusal is an ordinary reply that send returns and smsgw::accepted judges
 * afterwards. GatewayFailure stands for an exchange that brought no usable answer.
 */
#include <gtest/gtest.h>

#include "sms/service/gateway_client.h"
#include "tests/sms/sms_support.h"

namespace {

// The parameters all travel in the request line, so the body is empty and Content-Length is 0. The
// blank line at the end closes the head and with it the request.
const QByteArray kHeaders =
    "Content-Type: application/x-www-form-urlencoded\r\n"
    "Content-Length: 0\r\n"
    "Accept: text/html, */*\r\n"
    "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
    "\r\n";

// Content-Length counts bytes, so the body has to be encoded already: ok("1,35") declares 4.
QByteArray ok(const QByteArray& body) {
  return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Text and signature are joined before the call, because send takes a single content string.
// Password and content have separate wire forms since they differ in encoding: the content is
// escaped from UTF-8, the password from GBK.
struct SendCase {
  const char* name;
  const char* password;
  const char* text;
  const char* signature;
  const char* wirePassword;
  const char* wireContent;
};

// A space becomes +, so a literal + has to be sent as %2B. The tilde is escaped while ! * $ ' ( )
// and @ are not, which differs from QUrl::toPercentEncoding; swapping that in would change the
// bytes.
const SendCase kSendCases[] = {
    {"cjk and signature", "abc123", "你好", "【店】", "abc123", "%E4%BD%A0%E5%A5%BD%E3%80%90%E5%BA%97%E3%80%91"},
    {"space and ampersand", "abc123", "a b&c", "", "abc123", "a+b%26c"},
    {"percent", "abc123", "50%", "", "abc123", "50%25"},
    {"unreserved kept", "abc123", "x.y_(1)!*$'-@", "", "abc123", "x.y_(1)!*$'-@"},
    {"line break", "abc123", "a\r\nb", "", "abc123", "a%0D%0Ab"},
    {"other printable", "abc123", "\"#,/:;<=>?[]{}\\^`|~+", "", "abc123",
     "%22%23%2C%2F%3A%3B%3C%3D%3E%3F%5B%5D%7B%7D%5C%5E%60%7C%7E%2B"},
    {"ampersand in password", "p&ss w", "ok", "", "p%26ss+w", "ok"},
    {"password in GBK bytes", "密码", "ok", "", "%C3%DC%C2%EB", "ok"},
};

}  // namespace

TEST(GatewayClient, SendPutsExactBytesOnTheWire) {
  for (const SendCase& c : kSendCases) {
    SCOPED_TRACE(c.name);
    RawListener listener(ok("1,1"));
    sms::HttpSmsGateway gw({QStringLiteral("127.0.0.1"), listener.port()});
    const QString reply =
        gw.send(QStringLiteral("shuolan"), QString::fromUtf8(c.password), QStringLiteral("411623"),
                QStringLiteral("13800000001"), QString::fromUtf8(c.text) + QString::fromUtf8(c.signature));
    EXPECT_EQ(reply, QStringLiteral("1,1"));
    // Comparing the whole request also pins the order of parameters and headers and the HTTP/1.0
    // version.
    const QByteArray expected = "POST /sendXSms.do?username=shuolan&password=" + QByteArray(c.wirePassword) +
                                "&productid=411623&mobile=13800000001&content=" + QByteArray(c.wireContent) +
                                " HTTP/1.0\r\nHost: 127.0.0.1:" + QByteArray::number(listener.port()) + "\r\n" +
                                kHeaders;
    EXPECT_EQ(listener.request(), expected);
  }
}

// balance takes no product, so 676766 comes from the client itself. The & in the password must be
// escaped, or it would start a new parameter.
TEST(GatewayClient, BalanceAlwaysAsksOnTheNotificationProduct) {
  RawListener listener(ok("350"));
  sms::HttpSmsGateway gw({QStringLiteral("127.0.0.1"), listener.port()});
  EXPECT_EQ(gw.balance(QStringLiteral("shuolan"), QStringLiteral("a&b")), QStringLiteral("350"));
  EXPECT_EQ(listener.request(),
            "POST /balance.do?username=shuolan&password=a%26b&productid=676766 HTTP/1.0\r\n"
            "Host: 127.0.0.1:" +
                QByteArray::number(listener.port()) + "\r\n" + kHeaders);
}

TEST(GatewayClient, HostHeaderLeavesOutPort80) {
  // requestBytes only builds the request, so a host name and port 80 can be tested without any
  // connection.
  const QByteArray r = sms::smsgw::requestBytes({QStringLiteral("sms.example.net"), 80}, "/balance.do");
  EXPECT_TRUE(r.startsWith("POST /balance.do HTTP/1.0\r\nHost: sms.example.net\r\nContent-Type:")) << r.constData();
}

TEST(GatewayClient, RepliesAndFailures) {
  struct Case {
    const char* name;
    QByteArray response;
    // Tells the two empty responses apart: false closes the connection without a word, true leaves
    // the client waiting until its time-out.
    bool silent;
    // True expects a GatewayFailure; reply and accepted are then not looked at.
    bool failure;
    const char* reply;
    bool accepted;
  };
  // Acceptance needs a 1 directly followed by a comma: looking for a leading 1 alone would let 1
  // and 10,0 pass. The cut-short case declares 10 bytes and delivers 2, so it fails even though
  // those bytes look like the start of an acceptance. Without a Content-Length the closing of the
  // connection ends the body, so 1,7 is complete.
  const Case cases[] = {
      {"1,35 accepted", ok("1,35"), false, false, "1,35", true},
      {"1 alone refused", ok("1"), false, false, "1", false},
      {"10,0 refused", ok("10,0"), false, false, "10,0", false},
      {"-1 refused", ok("-1"), false, false, "-1", false},
      {"empty refused", ok(""), false, false, "", false},
      {"body until close", "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n1,7", false, false, "1,7", true},
      {"GBK reply text", ok("\xD3\xE0\xB6\xEE\xB2\xBB\xD7\xE3"), false, false, "余额不足", false},
      {"status 500", "HTTP/1.0 500 Internal Server Error\r\nContent-Length: 2\r\n\r\n1,", false, true, "", false},
      {"redirect not followed", "HTTP/1.0 302 Found\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n", false, true, "",
       false},
      {"cut short", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n1,", false, true, "", false},
      {"closed without answer", "", false, true, "", false},
      {"not http", "1,1", false, true, "", false},
      {"time-out", "", true, true, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawListener listener(c.response, c.silent);
    sms::HttpSmsGateway gw({QStringLiteral("127.0.0.1"), listener.port()}, {300, 600});
    // Only GatewayFailure is caught, so any other exception type makes the test fail.
    try {
      const QString reply = gw.send("u", "p", "676766", "13800000001", "x");
      EXPECT_FALSE(c.failure) << "got reply " << reply.toStdString();
      EXPECT_EQ(reply, QString::fromUtf8(c.reply));
      EXPECT_EQ(sms::smsgw::accepted(reply), c.accepted);
    } catch (const sms::GatewayFailure& e) {
      EXPECT_TRUE(c.failure) << e.what();
    }
  }
}

// Both cases throw the same type, so a caller can treat a missing setting and a dead gateway
// alike.
TEST(GatewayClient, UnreachableOrUnsetGatewayFails) {
  sms::HttpSmsGateway closed({QStringLiteral("127.0.0.1"), closedPort()});
  EXPECT_THROW(closed.balance("u", "p"), sms::GatewayFailure);
  sms::HttpSmsGateway unset({QString(), 8800});
  EXPECT_THROW(unset.balance("u", "p"), sms::GatewayFailure);
}

// The simulator answers after 1200 ms. A total of 500 ms gives up before that, 5000 ms does not.
// The patient client succeeds with the same first value of 300, so that value does not limit the
// wait for an answer.
TEST(GatewayClient, SlowGatewayIsBoundedByTheTotalTimeOut) {
  SimProcess slow({"--mode", "slow", "--delay-ms", "1200"});
  sms::HttpSmsGateway impatient(slow.address(), {300, 500});
  EXPECT_THROW(impatient.balance("u", "p"), sms::GatewayFailure);
  sms::HttpSmsGateway patient(slow.address(), {300, 5000});
  EXPECT_EQ(patient.balance("u", "p"), QStringLiteral("1000"));
}

// A gateway that answers megabytes: no more than the bound is read, and the reply text is the
// answer's first line, clipped.
TEST(GatewayClient, AnswerIsReadToItsBoundAndItsFirstLineKept) {
  // Answers of 5 MiB still yield their short first line, so reaching the read bound is not a
  // failure in itself.
  SimProcess huge({"--mode", "huge", "--answer-bytes", "5242880"});
  sms::HttpSmsGateway gw(huge.address());
  EXPECT_EQ(gw.send("u", "p", "676766", "13800000001", "x"), QStringLiteral("1,1"));
  EXPECT_EQ(gw.balance("u", "p"), QStringLiteral("1000"));

  // The first line has 300 characters, more than kReplyChars, so both the cut at the line break
  // and the clipping have to work.
  SimProcess longRefusal({"--mode", "refuse", "--refuse-reply", QString(300, QLatin1Char('e')) + "\nsecond line"});
  sms::HttpSmsGateway refusing(longRefusal.address());
  EXPECT_EQ(refusing.send("u", "p", "676766", "13800000001", "x"), QString(sms::smsgw::kReplyChars, QLatin1Char('e')));

  // A head that does not end within the bound is no answer.
  sms::smsgw::HttpReply r;
  // The X header alone is as long as the bound, and the blank line that would end the head never
  // comes.
  EXPECT_THROW(
      sms::smsgw::parseResponse("HTTP/1.0 200 OK\r\nX: " + QByteArray(sms::smsgw::kAnswerBound, 'h'), true, &r, true),
      sms::GatewayFailure);
}
