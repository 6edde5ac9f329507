/*
 * Runs the PARLOUR_DB program as a separate process and checks the ini text it prints in three
 * ways: against a hand-written list of keys and defaults, against the gateway and sms setting
 * tables, and by loading it through store::IniFile. The output is decoded for the line checks,
 * while the undecoded bytes go into a temporary file for IniFile.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "gateway/core/settings.h"
#include "sms/service/settings.h"
#include "store/config.h"
#include "store/gbk.h"

// The installed connect.ini comes from the programs' setting tables: every key of both programs,
// commented out with the default a missing key reads as, in GBK; only the database and the start
// of collection are set.
TEST(ConnectTemplate, ListsEveryKeyWithItsDefaultCommentedOut) {
  QProcess tool;
  tool.start(PARLOUR_DB, {"connect-ini-template"});
  ASSERT_TRUE(tool.waitForFinished(60000));
  ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
  const QByteArray bytes = tool.readAllStandardOutput();
  const QString text = store::gbk::decode(bytes);
  // Encoding the decoded text must give the same bytes, which a byte lost or replaced in decoding
  // would break.
  EXPECT_EQ(store::gbk::encode(text), bytes);
  EXPECT_TRUE(text.contains(QStringLiteral("\"连接数据库失败，请检查连接配置！\""))) << text.toStdString();
  // Splitting on LF alone leaves any CR on the line, so the exact matches below also require LF
  // endings.
  const QStringList lines = text.split(QLatin1Char('\n'));

  // The defaults as the programs have always read a missing key.
  const struct {
    const char *key, *byDefault;
  } keys[] = {
      {"fdate", ""},
      {"autocj", "0"},
      {"autolp", "0"},
      {"autohb", "0"},
      {"fautoxb", "0"},
      {"zbsbtime", "12:00:00"},
      {"zbxbtime", "22:00:00"},
      {"zbqpflag", "0"},
      {"zbbqptime", "16:00:00"},
      {"zbeqptime", "17:30:00"},
      {"zhbsbtime", "12:00:00"},
      {"zhbxbtime", "22:00:00"},
      {"zhbqpflag", "0"},
      {"zhbbqptime", "16:00:00"},
      {"zhbeqptime", "17:30:00"},
      {"wbsbtime", "12:00:00"},
      {"wbxbtime", "23:59:59"},
      {"wbqpflag", "0"},
      {"wbbqptime", "16:00:00"},
      {"wbeqptime", "19:00:00"},
      {"gdbsbtime", "12:00:00"},
      {"gdbxbtime", "23:59:59"},
      {"fdshb", "0"},
      {"fdatelong", ""},
      {"ftqxd", "0"},
      {"fczpb", "0"},
      {"fcz1", "1"},
      {"fcz2", "1"},
      {"fmp", "0"},
      {"fjz", "0"},
      {"gatewayport", "8080"},
      {"terminalport", "180"},
      {"blockphone", ""},
      {"smsuser", ""},
      {"smspwd", ""},
      {"smsid", ""},
      {"smsqm", ""},
      {"fautosend", "0"},
      {"smsonlyyx", "0"},
      {"smsalarmcount", ""},
      {"smsalarmphone", ""},
      {"smsalarmjg", ""},
      {"smshost", ""},
      {"smsport", "8800"},
      {"smsalarmday", ""},
      {"smsphone", ""},
      {"sms", ""},
  };
  QStringList tableKeys;
  for (const auto& e : gateway::kGatewaySettingTable) tableKeys << QLatin1String(e.key);
  for (const auto& e : sms::kSmsSettingTable) tableKeys << QLatin1String(e.key);
  QStringList listed;
  for (const auto& k : keys) listed << QLatin1String(k.key);
  // Order counts too: gateway keys first, then sms keys. A key added to either table needs an
  // entry at the same place in keys.
  EXPECT_EQ(listed, tableKeys);

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("connect.ini"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  const store::IniFile ini(path);
  EXPECT_EQ(ini.problems(), QStringList());
  EXPECT_EQ(ini.read(QStringLiteral("connectstring")),
            QStringLiteral("Provider=SQLite;Data Source=/var/lib/parlour/parlour.db"));
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    const QString key = QLatin1String(k.key);
    // For gatewayport this is ";gatewayport=8080", with no space after the semicolon, unlike the
    // meaning lines, which start with "; ".
    const QString commented = QLatin1Char(';') + key + QLatin1Char('=') + QLatin1String(k.byDefault);
    if (key == QLatin1String("autocj")) {
      // A service has no button to start collection.
      EXPECT_EQ(ini.read(key), QStringLiteral("1"));
    } else {
      EXPECT_EQ(lines.count(commented), 1);
      // The marker tells a commented-out key from one set to nothing; with an empty fallback,
      // smsuser would read the same either way.
      EXPECT_EQ(ini.read(key, QStringLiteral("(missing)")), QStringLiteral("(missing)"));
    }
    // Each key has its meaning above it.
    const qsizetype at = lines.indexOf(key == QLatin1String("autocj") ? key + QStringLiteral("=1") : commented);
    // indexOf gives -1 for a line that is not there, and the assert stops the test before that is
    // used as an index.
    ASSERT_GT(at, 0);
    // autocj=1 sits one line further down from its meaning than the commented keys do.
    const qsizetype meaning = key == QLatin1String("autocj") ? at - 2 : at - 1;
    EXPECT_TRUE(lines[meaning].startsWith(QStringLiteral("; ") + key + QStringLiteral(": ")))
        << lines[meaning].toStdString();
  }
}
