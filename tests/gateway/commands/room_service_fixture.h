#pragma once
#include <gtest/gtest.h>

#include "gateway/commands/command_table.h"
#include "gateway/core/reply.h"
#include "gateway/core/startup.h"
#include "store/config.h"
#include "store/gbk.h"
#include "tests/support/gateway_harness.h"

// The demo parlour behind the real command table, called through the dispatcher.
class RoomServiceTest : public ::testing::Test {
 protected:
  TempParlour p{true};
  gateway::GatewaySettings settings;
  gateway::MemoryConsole console;
  ScriptedOperator op;
  gateway::Context ctx{*p.db, p.clock, settings, console, &op};

  // As the datagram handler runs a command: its look-up (here on this thread), the command, then
  // the boxes.
  QString run(const QString& request) {
    gateway::Request r = gateway::Request::parse(store::gbk::encode(request));
    const gateway::Command* row = gateway::findCommand(gateway::commandTable(), r.code);
    if (const gateway::LookUp lookUp = gateway::lookUpFor(ctx, row, r)) r.lookedUp = lookUp();
    const QString reply = gateway::runCommand(ctx, row, r);
    ctx.showNotices();
    return reply;
  }
  // An open bill linked to the room, as the front desk leaves it.
  void openBill(const QString& room, const QString& bill, const QString& state = QStringLiteral("未结账")) {
    p.db->exec(QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fstate) values (?, ?, ?)"),
               {bill, room, state});
    p.db->exec(QStringLiteral("insert into zy_xfdroombed (fxfdid, froomname) values (?, ?)"), {bill, room});
  }
  // What start-up makes of connect.ini holding this value for the key.
  gateway::GatewaySettings loadedWith(const char* key, const QString& text) {
    store::IniFile ini(p.path(QStringLiteral("connect.ini")));
    ini.write(QLatin1String(key), text);
    return gateway::loadSettings(ini, *p.db);
  }
  QList<store::Row> rows(const QString& sql, const QVariantList& params = {}) { return p.db->rows(sql, params); }
  int count(const QString& table) { return p.db->value(QStringLiteral("select count(*) from ") + table).toInt(); }
  void at(int h, int m, int s) { p.clock.set(QDateTime(QDate(2026, 12, 15), QTime(h, m, s))); }
};

// A whole reply datagram: echo prefix, code head, fixed block, text padded to 200 bytes, "#".
inline QByteArray replyBytes(const QByteArray& prefix, const QByteArray& head, const QString& text) {
  QByteArray body = store::gbk::encode(text);
  while (body.size() < 200) body += "\xA1\xA1";
  return prefix + head + "10101010101010101010#" + body + "#";
}
