/*
 * Checks the datagrams that the menu download and the terminal network command put on the wire,
 * byte for byte where the menu is small. Each test fills a temporary database, answers the
 * operator's question through the scripted operator, calls the service and then drains the UDP
 * socket that plays the terminals. Rows must be in place before the download, since the messages
 * are built from them. Console lines and operator messages are compared as well, because a
 * download stopped by a limit shows its reason there.
 */
#include <gtest/gtest.h>

#include "gateway/devices/menu_download.h"
#include "store/gbk.h"
#include "tests/gateway/devices/device_fixture.h"

namespace {

// Message text is GBK, where a Chinese character takes two bytes, so name fields have to be
// compared and measured in GBK bytes rather than UTF-8.
QByteArray g(const char* text) { return store::gbk::encode(QString::fromUtf8(text)); }

// Leaves out the demo data so that the expected datagrams depend on the rows added here and by the
// test. Rooms 101 and 102 share an address and 103 has an empty one.
struct MenuParlour : DeviceParlour {
  MenuParlour() : DeviceParlour(false) {
    p.db->exec(
        QStringLiteral("insert into zy_room (fh, froomname, fstate, fip) values ('101', 'A101', '空闲', '127.0.0.1')"));
    p.db->exec(
        QStringLiteral("insert into zy_room (fh, froomname, fstate, fip) values ('102', 'A102', '空闲', '127.0.0.1')"));
    p.db->exec(QStringLiteral("insert into zy_room (fh, froomname, fstate, fip) values ('103', 'A103', '空闲', '')"));
    // The download asks for confirmation first; a test that wants it refused sets this to false.
    op.defaultAnswer = true;
  }
  void addService(const QString& id, const QString& name) {
    p.db->exec(QStringLiteral("insert into zy_sp (fspid, fspname) values (?, ?)"), {id, name});
  }
  // Goods with 否 in fxz stay out of the download, and a category with no other goods gets no code.
  void goods(const QString& id, const QString& name, const QString& type, bool onMenu = true) {
    p.db->exec(QStringLiteral("insert into zy_spxf (fspid, fspname, fsptype, fxz) values (?, ?, ?, ?)"),
               {id, name, type, onMenu ? QStringLiteral("是") : QStringLiteral("否")});
  }
  // A confirmed download returns true even when a limit stops it before sending; only the
  // datagrams and the console tell the two apart.
  QList<QByteArray> download() {
    EXPECT_TRUE(service->downloadMenu());
    return received();
  }
};

}  // namespace

TEST(MenuDownload, SmallMenuDatagramsByteExact) {
  MenuParlour t;
  t.addService(QStringLiteral("002"), QStringLiteral("足疗"));
  t.addService(QStringLiteral("001"), QStringLiteral("泰式按摩"));
  t.goods(QStringLiteral("G2"), QStringLiteral("可乐"), QStringLiteral("茶水"));
  t.goods(QStringLiteral("G1"), QStringLiteral("铁观音功夫"), QStringLiteral("茶水"));  // 10 bytes: unchanged
  t.goods(QStringLiteral("S1"), QStringLiteral("abc"), QStringLiteral("abc"));          // 3 bytes: unchanged
  t.goods(QStringLiteral("X1"), QStringLiteral("包房费"), QStringLiteral("房费"), false);

  // Rows went in out of order, yet services leave as 001, 002 and goods as G1, G2. The service
  // category takes code 001, so abc is 002 and 茶水 is 003, and each code heads its own z1 message.
  // 茶水 is 4 bytes in GBK and gets three two-byte spaces to reach 10.
  const QList<QByteArray> sent = t.download();
  const QList<QByteArray> expected = {
      g("z0#03#001002003#服务类消费abc茶水\u3000\u3000\u3000#"),
      g("z1#001#02#001002#泰式按摩\u3000足疗\u3000\u3000\u3000#"),
      g("z1#002#01#S1#abc#"),
      g("z1#003#02#G1G2#铁观音功夫可乐\u3000\u3000\u3000#"),
  };
  // Two rooms share the one terminal address: each datagram goes there once; the room without one gets none.
  EXPECT_EQ(sent, expected);
  EXPECT_FALSE(t.service->collecting());
  const QStringList& lines = t.console.lines();
  // One line for closing collection and one for each of the four datagrams. The last two are equal
  // because the goods line does not name its category.
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[0], QStringLiteral("数据采集关闭，可以开始项目下载"));
  EXPECT_EQ(lines[1], QStringLiteral("127.0.0.1项目类型-----发送成功-----2026-12-15 14:00:00"));
  EXPECT_EQ(lines[2], QStringLiteral("127.0.0.1服务项目-----发送成功-----2026-12-15 14:00:00"));
  EXPECT_EQ(lines[3], QStringLiteral("127.0.0.1免费商品项目-----发送成功-----2026-12-15 14:00:00"));
  EXPECT_EQ(lines[4], lines[3]);
}

TEST(MenuDownload, NoGoodsCategorySendsCategoryAndServiceMessagesOnly) {
  MenuParlour t;
  t.addService(QStringLiteral("001"), QStringLiteral("足疗"));
  EXPECT_EQ(t.download(), QList<QByteArray>({g("z0#01#001#服务类消费#"), g("z1#001#01#001#足疗\u3000\u3000\u3000#")}));
}

TEST(MenuDownload, CancelLeavesCollectionRunningAndSendsNothing) {
  MenuParlour t;
  t.addService(QStringLiteral("001"), QStringLiteral("足疗"));
  t.service->startCollection();
  t.op.defaultAnswer = false;
  // The question must come before collection is closed: a refusal leaves both the collecting state
  // and the reminder timer as they were.
  EXPECT_FALSE(t.service->downloadMenu());
  EXPECT_TRUE(t.service->collecting());
  EXPECT_TRUE(t.service->reminderTimer().isActive());
  EXPECT_TRUE(t.received().isEmpty());
  EXPECT_EQ(t.op.asked, QStringList{QStringLiteral("系统提示|项目下载将关闭数据采集，建议在非营业状态使用")});
}

TEST(MenuDownload, LimitsStopBeforeAnythingIsSent) {
  // Each limit is tried at its last allowed value and one past it. Nine goods categories are
  // allowed, which with the service category makes the ten codes 001 to 010.
  const struct {
    int services, categories, goodsInFirst;
    const char* stopLine;  // empty: the download goes through
    const char* categoryHead;
  } cases[] = {
      {50, 0, 0, "", "z0#01#001#"},
      {51, 0, 0, "服务项目不能超过50条数据,项目停止下载", ""},
      {1, 9, 1, "", "z0#10#001002003004005006007008009010#"},
      {1, 10, 1, "商品项目分类不能超过9钟,每种不能超过50个项目,项目停止下载", ""},
      {1, 1, 50, "", "z0#02#001002#"},
      {1, 2, 51, "C0类商品超过50钟,项目停止下载", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.services << " services, " << c.categories << " categories, " << c.goodsInFirst
                                    << " goods");
    MenuParlour t;
    for (int i = 0; i < c.services; ++i)
      t.addService(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("S"));
    // Only C0 grows to goodsInFirst, the other categories get one item each, so the 51-goods case
    // must name C0 in its stop line.
    for (int k = 0; k < c.categories; ++k)
      for (int i = 0; i < (k == 0 ? c.goodsInFirst : 1); ++i)
        t.goods(QStringLiteral("G%1").arg(i), QStringLiteral("N"), QStringLiteral("C%1").arg(k));
    const QList<QByteArray> sent = t.download();
    EXPECT_FALSE(t.service->collecting());
    if (*c.stopLine) {
      EXPECT_TRUE(sent.isEmpty());
      EXPECT_EQ(t.console.lines().last(), QString::fromUtf8(c.stopLine));
    } else {
      // One category message, one service message and one for each goods category: 9 categories
      // give 11 datagrams.
      ASSERT_EQ(sent.size(), 2 + c.categories);
      EXPECT_TRUE(sent[0].startsWith(c.categoryHead)) << sent[0].toStdString();
      EXPECT_TRUE(sent[1].startsWith("z1#001#" + gateway::countField(c.services) + '#')) << sent[1].toStdString();
    }
  }
}

TEST(MenuDownload, NameFieldsPadShortEvenNamesToTenBytes) {
  // Padding applies to names with an even, non-zero byte count below 10: 茶 is 2 bytes and gets
  // four two-byte spaces. An odd length such as abc could never land on 10 and stays as it is, and
  // a 12-byte name is not cut.
  const struct {
    const char* name;
    QByteArray field;
  } cases[] = {
      {"茶", g("茶") + "\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1"},
      {"茶水", g("茶水") + "\xA1\xA1\xA1\xA1\xA1\xA1"},
      {"ab", "ab\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1"},
      {"abc", "abc"},
      {"服务类消费", g("服务类消费")},
      {"铁观音功夫茶", g("铁观音功夫茶")},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(gateway::menuNameField(QString::fromUtf8(c.name)), c.field) << c.name;
  EXPECT_EQ(gateway::countField(0), "00");
  EXPECT_EQ(gateway::countField(50), "50");
  // The argument is a zero-based index, so index 9 gives the tenth code.
  EXPECT_EQ(gateway::categoryCode(9), "010");
}

TEST(MenuDownload, DemoMenuReachesTheTerminals) {
  DeviceParlour t;
  t.op.defaultAnswer = true;
  ASSERT_TRUE(t.service->downloadMenu());
  const QList<QByteArray> sent = t.received();
  ASSERT_EQ(sent.size(), 5);  // categories, services, and the three goods categories on the menu
  EXPECT_TRUE(sent[0].startsWith("z0#04#001002003004#" + g("服务类消费"))) << sent[0].toStdString();
  EXPECT_TRUE(sent[1].startsWith("z1#001#15#001002003")) << sent[1].toStdString();
  // The service message sits at index 1 with code 001, so from there on a datagram's index equals
  // its code.
  for (int i = 2; i < 5; ++i) EXPECT_TRUE(sent[i].startsWith("z1#00" + QByteArray::number(i) + "#")) << i;
}

TEST(NetworkSetup, CommandGoesToTheCurrentAddressWithCollectionOff) {
  DeviceParlour t;
  t.service->startCollection();
  t.service->setUpTerminalNetwork({QStringLiteral("127.0.0.1"), QStringLiteral("192.168.1.50"),
                                   QStringLiteral("192.168.1.1"), QStringLiteral("192.168.1.2")});
  EXPECT_EQ(t.received(), QList<QByteArray>{"c0#192.168.1.50#192.168.1.2#8080#192.168.1.1#255.255.255.0#"});
  EXPECT_FALSE(t.service->collecting());
  EXPECT_FALSE(t.service->reminderTimer().isActive());
  EXPECT_EQ(t.op.told, QStringList{QStringLiteral("信息|IP地址设置成功")});
}

TEST(NetworkSetup, AddressThatIsNoAddressFailsWithoutTheSuccessMessage) {
  DeviceParlour t;
  // The text does not parse as an address, so the call throws before the operator is told of a
  // success.
  EXPECT_THROW(t.service->setUpTerminalNetwork({QStringLiteral("10.0.x"), {}, {}, {}}), std::runtime_error);
  EXPECT_TRUE(t.op.told.isEmpty());
}
