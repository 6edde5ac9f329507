// What SQL Server would receive, seen through the statement recording (PARLOUR_SQL_RECORD) of a
// real program run on SQLite.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include "store/config.h"
#include "tests/support/temp_parlour.h"

// A message whose text looks like a date goes to the server as that text; its queue time goes as
// an ISO 8601 date-time, and the SQLite row holds both as the front desk reads them.
TEST(StatementRecord, AMessageThatLooksLikeADateIsSentAsItsText) {
  TempParlour p;
  store::IniFile ini(p.path("connect.ini"));
  ini.write("connectstring", p.connectString());
  QFile numbers(p.path("numbers.txt"));
  ASSERT_TRUE(numbers.open(QIODevice::WriteOnly));
  numbers.write("13800000001\n");
  numbers.close();

  const QString record = p.path("record.jsonl");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PARLOUR_SQL_RECORD", record);
  env.insert("PARLOUR_LOCK_DIR", p.dir.path());
  QProcess textpost;
  textpost.setProcessEnvironment(env);
  textpost.start(TEXTPOST, {"--config", ini.path(), "--import", numbers.fileName(), "--text", "2026-12-05"});
  ASSERT_TRUE(textpost.waitForFinished(30000));
  ASSERT_EQ(textpost.exitCode(), 0) << textpost.readAllStandardError().toStdString();

  QFile f(record);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QJsonArray insert;
  QStringList allParams;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.isEmpty()) continue;
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    for (const QJsonValue& v : o.value("params").toArray()) allParams << v.toVariant().toString();
    if (o.value("server").toString().startsWith("insert into sms_mess")) insert = o.value("params").toArray();
  }
  // fname, fphone, fstate, fmess, fdatetime, ftype, fadg
  ASSERT_EQ(insert.size(), 7);
  EXPECT_EQ(insert[3].toString(), "2026-12-05");
  const QString queuedAt = insert[4].toString();
  EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}$").match(queuedAt).hasMatch())
      << queuedAt.toStdString();
  EXPECT_FALSE(allParams.contains("2026-12-05T00:00:00")) << allParams.join(" | ").toStdString();

  EXPECT_EQ(p.db->rows("select fmess, fdatetime from sms_mess"),
            (QList<store::Row>{{"2026-12-05", QString(queuedAt).replace('T', ' ')}}));
}
