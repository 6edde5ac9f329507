/*
 * Checks how store::parseConnectString turns a connect string into a ConnectionTarget: the
 * backend, the Qt driver name, the database name and the shown text, which must not carry the
 * password. Each test walks a table of cases; the first two compare results, the last expects a
 * std::runtime_error whose text names the problem.
 */
#include <gtest/gtest.h>

#include "store/connection_string.h"

TEST(ConnectString, Translations) {
  // name is the expected databaseName: a file path for SQLite, an ODBC string for SQL Server.
  // Password=x;y gives PWD=x, because an unquoted value ends at the semicolon. p{w} comes out as
  // {p{w}}}: wrapped in braces, with its own closing brace doubled. The string that already starts
  // with Driver= passes through unchanged.
  struct Case {
    const char* in;
    store::Backend backend;
    const char* driver;
    const char* name;
  } cases[] = {
      {"Provider=SQLite;Data Source=/var/parlour/p.db", store::Backend::Sqlite, "QSQLITE", "/var/parlour/p.db"},
      {"Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Initial Catalog=zydb;Data "
       "Source=192.168.1.5;Password=x;y",
       store::Backend::SqlServer, "QODBC",
       "Driver={FreeTDS};Server=192.168.1.5;Database=zydb;UID=sa;PWD=x;TDS_Version=7.3;ClientCharset=UTF-8;"},
      {"Provider=SQLOLEDB.1;User ID=sa;Initial Catalog=zydb;Data Source=srv,1433;Password=p{w}",
       store::Backend::SqlServer, "QODBC",
       "Driver={FreeTDS};Server=srv;Port=1433;Database=zydb;UID=sa;PWD={p{w}}};TDS_Version=7.3;ClientCharset=UTF-8;"},
      {"provider=sqloledb;data source=srv;initial catalog=zydb;Integrated Security=SSPI", store::Backend::SqlServer,
       "QODBC",
       "Driver={FreeTDS};Server=srv;Database=zydb;Trusted_Connection=yes;TDS_Version=7.3;ClientCharset=UTF-8;"},
      {"Driver={ODBC Driver 18 for SQL Server};Server=srv;Database=zydb;UID=sa;PWD=p", store::Backend::SqlServer,
       "QODBC", "Driver={ODBC Driver 18 for SQL Server};Server=srv;Database=zydb;UID=sa;PWD=p"},
  };
  for (const auto& c : cases) {
    const store::ConnectionTarget t = store::parseConnectString(QString::fromUtf8(c.in));
    EXPECT_EQ(t.backend, c.backend) << c.in;
    EXPECT_EQ(t.qtDriver, c.driver) << c.in;
    EXPECT_EQ(t.databaseName, QString::fromUtf8(c.name)) << c.in;
    EXPECT_FALSE(t.shown.contains("PWD") || t.shown.contains("Password")) << c.in;
  }
}

// Values and server names as a Windows installation writes them, read the way SQL Server clients read them.
TEST(ConnectString, OleDbValuesAndServerForms) {
  // Ends in a semicolon so that a tail can follow directly; the tail brings the server and the
  // password, in either order.
  const QString head = "Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Initial Catalog=zydb;";
  struct Case {
    QString tail;
    QString driver;
    QString odbc;
  } cases[] = {
      {R"(Data Source=srv;Password="a;b")", "FreeTDS", "Server=srv;Database=zydb;UID=sa;PWD={a;b};"},
      {"Data Source=srv;Password='pw'", "FreeTDS", "Server=srv;Database=zydb;UID=sa;PWD=pw;"},
      {R"(Password="say ""hi"" = ok";Data Source=srv)", "FreeTDS",
       R"(Server=srv;Database=zydb;UID=sa;PWD=say "hi" = ok;)"},
      {"Password='it''s';Data Source=srv", "FreeTDS", "Server=srv;Database=zydb;UID=sa;PWD=it's;"},
      {"Data Source=(local);Password=p", "FreeTDS", "Server=127.0.0.1;Database=zydb;UID=sa;PWD=p;"},
      {"Data Source=.;Password=p", "FreeTDS", "Server=127.0.0.1;Database=zydb;UID=sa;PWD=p;"},
      {R"(Data Source=.\SQLEXPRESS;Password=p)", "FreeTDS",
       R"(Server=127.0.0.1\SQLEXPRESS;Database=zydb;UID=sa;PWD=p;)"},
      {R"(Data Source=(local)\ZY;Password=p)", "FreeTDS", R"(Server=127.0.0.1\ZY;Database=zydb;UID=sa;PWD=p;)"},
      {"Data Source=tcp:db.lan,1500;Password=p", "FreeTDS", "Server=db.lan;Port=1500;Database=zydb;UID=sa;PWD=p;"},
      {R"(Data Source=db.lan\ZY;Password=p)", "FreeTDS", R"(Server=db.lan\ZY;Database=zydb;UID=sa;PWD=p;)"},
      {R"(Data Source=db.lan\ZY,1500;Password=p)", "FreeTDS", "Server=db.lan;Port=1500;Database=zydb;UID=sa;PWD=p;"},
      {"Data Source=tcp:db.lan,1500;Password=p", "ODBC Driver 18 for SQL Server",
       "Server=db.lan,1500;Database=zydb;UID=sa;PWD=p;"},
      {R"(Data Source=db.lan\ZY;Password=p)", "ODBC Driver 18 for SQL Server",
       R"(Server=db.lan\ZY;Database=zydb;UID=sa;PWD=p;)"},
  };
  for (const auto& c : cases) {
    const QString in = head + c.tail;
    const store::ConnectionTarget t = store::parseConnectString(in, c.driver);
    QString expected = "Driver={" + c.driver + "};" + c.odbc;
    // Only FreeTDS gets these two settings. The port form differs as well: Port=1500 for FreeTDS,
    // Server=db.lan,1500 for the other driver.
    if (c.driver == "FreeTDS") expected += "TDS_Version=7.3;ClientCharset=UTF-8;";
    EXPECT_EQ(t.databaseName, expected) << qPrintable(in);
    // "pw" is the password value of the second case, so this looks for a value and not just its
    // label.
    EXPECT_FALSE(t.shown.contains("PWD") || t.shown.contains("Password") || t.shown.contains("pw"))
        << qPrintable(t.shown);
  }
}

TEST(ConnectString, RefusalsNameTheProblem) {
  struct Case {
    const char* in;
    // A fragment of the message, so the wording around it may change; "bad port: port" includes
    // the offending text from srv,port.
    const char* why;
  } cases[] = {
      {"", "empty"},
      {"   ", "empty"},
      {"Data Source=x", "no provider"},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb", "unknown provider: Microsoft.Jet.OLEDB.4.0"},
      {"Provider=SQLite", "no SQLite file"},
      {"Provider=SQLOLEDB.1;Initial Catalog=zydb", "no server"},
      {"Provider=SQLOLEDB.1;Data Source=np:\\\\srv\\pipe\\sql\\query", "named pipe"},
      {"Provider=SQLOLEDB.1;Data Source=(localdb)\\v11.0", "LocalDB"},
      {"Provider=SQLOLEDB.1;Data Source=srv,port", "bad port: port"},
  };
  for (const auto& c : cases) {
    try {
      store::parseConnectString(QString::fromUtf8(c.in));
      // Reached only when nothing was thrown, so a string that is wrongly accepted fails here.
      ADD_FAILURE() << "accepted: " << c.in;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
    }
  }
}
