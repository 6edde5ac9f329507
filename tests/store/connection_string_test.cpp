#include <gtest/gtest.h>

#include "store/connection_string.h"

TEST(ConnectString, Translations) {
  struct Case {
    const char* in;
    Backend backend;
    const char* driver;
    const char* name;
  } cases[] = {
      {"Provider=SQLite;Data Source=/var/parlour/p.db", Backend::Sqlite, "QSQLITE", "/var/parlour/p.db"},
      {"Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Initial Catalog=zydb;Data Source=192.168.1.5;Password=x;y",
       Backend::SqlServer, "QODBC", "Driver={FreeTDS};Server=192.168.1.5;Database=zydb;UID=sa;PWD=x;"},
      {"Provider=SQLOLEDB.1;User ID=sa;Initial Catalog=zydb;Data Source=srv,1433;Password=p{w}",
       Backend::SqlServer, "QODBC", "Driver={FreeTDS};Server=srv;Port=1433;Database=zydb;UID=sa;PWD={p{w}}};"},
      {"provider=sqloledb;data source=srv;initial catalog=zydb;Integrated Security=SSPI", Backend::SqlServer, "QODBC",
       "Driver={FreeTDS};Server=srv;Database=zydb;Trusted_Connection=yes;"},
      {"Driver={ODBC Driver 18 for SQL Server};Server=srv;Database=zydb;UID=sa;PWD=p", Backend::SqlServer, "QODBC",
       "Driver={ODBC Driver 18 for SQL Server};Server=srv;Database=zydb;UID=sa;PWD=p"},
  };
  for (const auto& c : cases) {
    const ConnectionTarget t = parseConnectString(QString::fromUtf8(c.in));
    EXPECT_EQ(t.backend, c.backend) << c.in;
    EXPECT_EQ(t.qtDriver, c.driver) << c.in;
    EXPECT_EQ(t.databaseName, QString::fromUtf8(c.name)) << c.in;
    EXPECT_FALSE(t.shown.contains("PWD") || t.shown.contains("Password")) << c.in;
  }
}

TEST(ConnectString, RefusalsNameTheProblem) {
  struct Case {
    const char* in;
    const char* why;
  } cases[] = {
      {"", "empty"},
      {"   ", "empty"},
      {"Data Source=x", "no provider"},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb", "unknown provider: Microsoft.Jet.OLEDB.4.0"},
      {"Provider=SQLite", "no SQLite file"},
      {"Provider=SQLOLEDB.1;Initial Catalog=zydb", "no server"},
  };
  for (const auto& c : cases) {
    try {
      parseConnectString(QString::fromUtf8(c.in));
      ADD_FAILURE() << "accepted: " << c.in;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
    }
  }
}
