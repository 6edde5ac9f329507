/*
 * Builds the small database the rotation tests start from, with helpers to add bills, technicians
 * and service lines, set the clock and read rows back. The constructor writes the settings, items,
 * rooms and one card; a test adds the bills and people its case needs. Database and clock both
 * live in p, which derived fixtures hand to the gateway, so it reads the rows written here. Each
 * test gets a new fixture, so only cases inside one test have to clean up after each other.
 */
#pragma once
#include <gtest/gtest.h>

#include "gateway/commands/command_table.h"
#include "gateway/core/reply.h"
#include "store/gbk.h"
#include "tests/support/gateway_harness.h"

// A small parlour of our own: a few rooms, items and technicians, so every case shows who is where.
class RotationTest : public ::testing::Test {
 protected:
  RotationTest() {
    // With fautolz set to 是 command 04 picks technicians at once; a test sets 否 to get a queued
    // request for the front desk instead.
    exec(QStringLiteral("insert into zy_dm (flzgz, fautolz, fczpb) values ('大轮牌', '是', '否')"));
    // The two prices differ, so a line shows which one was used: a rotation takes 98, a named call
    // 118.
    item(QStringLiteral("001"), QStringLiteral("足疗"), QStringLiteral("足疗类"), QStringLiteral("98"),
         QStringLiteral("118"));
    item(QStringLiteral("002"), QStringLiteral("足疗加时"), QStringLiteral("足疗类"), QStringLiteral("138"),
         QStringLiteral("158"));
    item(QStringLiteral("003"), QStringLiteral("中式推拿"), QStringLiteral("按摩类"), QStringLiteral("128"),
         QStringLiteral("148"));
    item(QStringLiteral("012"), QStringLiteral("拔罐"), QStringLiteral("附加项目"), QStringLiteral("38"),
         QStringLiteral("38"), QStringLiteral("是"));
    for (const char* code : {"101", "102", "103"}) {
      exec(QStringLiteral("insert into zy_room (fh, froomname, fstate) values (?, ?, '占用')"),
           {QString::fromLatin1(code), QStringLiteral("足疗") + QString::fromLatin1(code)});
    }
    exec(QStringLiteral("insert into zy_login (fgkh, fuser) values ('P0001', 'F01')"));
    settings.board = gateway::Board::Big;
  }

  void exec(const QString& sql, const QVariantList& params = {}) { p.db->exec(sql, params); }
  QString value(const QString& sql, const QVariantList& params = {}) { return p.db->value(sql, params); }
  QList<store::Row> rows(const QString& sql, const QVariantList& params = {}) { return p.db->rows(sql, params); }
  // The text lands right after "from", so a caller may append a condition, as in "zy_jsyy where
  // fygid = '3'".
  int count(const QString& table) { return value(QStringLiteral("select count(*) from ") + table).toInt(); }

  void item(const QString& code, const QString& name, const QString& type, const QString& price,
            const QString& calledPrice, const QString& addOn = QStringLiteral("否")) {
    exec(QStringLiteral("insert into zy_sp (fspid, fspname, fsptype, ftimelong, fjg, fdzjg, ffjfw) values (?, ?, ?, "
                        "'60', ?, ?, ?)"),
         {code, name, type, price, calledPrice, addOn});
  }

  // Designated initializers must follow this member order. A sex left out stays empty.
  struct Tech {
    QString id, sex, state = QStringLiteral("空闲"), sdtime, shift = QStringLiteral("早班");
    QStringList skills = {QStringLiteral("足疗")};
    QString count = QStringLiteral("0"), adjust = QStringLiteral("0"), position;
  };
  void tech(const Tech& t) {
    // Name, card and position derive from the id: 7 becomes 技师7 with card J7, at position 7 unless
    // another is given.
    exec(QStringLiteral(
             "insert into zy_yg (fygid, fygname, fgkh, fdept, fxb, fstate, fsdtime, flzcount, fjl, fxh, fbc, fdb) "
             "values (?, ?, ?, '技师', ?, ?, ?, ?, ?, ?, ?, '上班')"),
         {t.id, QStringLiteral("技师") + t.id, QStringLiteral("J") + t.id, t.sex, t.state, t.sdtime, t.count, t.adjust,
          t.position.isEmpty() ? t.id : t.position, t.shift});
    // One row per entry, repeats included, which the test with 足疗 listed twice relies on. Entries
    // are item names such as 足疗, not types such as 足疗类.
    for (const QString& s : t.skills)
      exec(QStringLiteral("insert into zy_jssdtype (fygid, fksdtype) values (?, ?)"), {t.id, s});
  }
  static QString male() { return QStringLiteral("男"); }
  static QString female() { return QStringLiteral("女"); }

  void openBill(const QString& room, const QString& bill, const QString& state = QStringLiteral("未结账")) {
    exec(QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fstate) values (?, ?, ?)"), {bill, room, state});
    exec(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values (?, ?)"), {bill, room});
  }
  // A technician serving in a room until `end`.
  void serving(const QString& tech, const QString& room, const QString& item, const QString& sex, const QString& end) {
    // No helper opens a bill B0, so this line stays off the bills a test works with.
    exec(QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fspname, fld, fsdstate, fsex, fedatetime) "
                        "values ('B0', ?, ?, ?, '轮单', '上点', ?, ?)"),
         {room, tech, item, sex, end});
  }
  // A rotation demand that no technician met yet.
  void waitingDemand(const QString& room, const QString& item, const QString& sex, const QString& at) {
    // The empty fygid is what leaves the line open for the scheduler to fill.
    exec(QStringLiteral(
             "insert into zy_xfclient (fxfdid, froomname, fygid, fygname, fspname, fld, fsdstate, fsex, fddtime) "
             "values ('B0', ?, '', '', ?, '轮单', '等待上点', ?, ?)"),
         {room, item, sex, at});
  }

  void at(const QString& dateTime) { p.clock.set(store::parseDateTimeText(dateTime)); }

  TempParlour p{false};
  gateway::GatewaySettings settings;
  gateway::MemoryConsole console;
};

// A whole reply datagram: echo prefix, code head, fixed block, text padded to 200 bytes, "#".
inline QByteArray replyBytes(const QByteArray& prefix, const QByteArray& head, const QString& text) {
  // Padding is added two bytes at a time: 点钟成功 takes 8 bytes and gets 96 pairs to reach 200. A
  // longer text is not cut.
  QByteArray body = store::gbk::encode(text);
  while (body.size() < 200) body += "\xA1\xA1";
  return prefix + head + "10101010101010101010#" + body + "#";
}
