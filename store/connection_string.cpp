/*
 * Turns a connectstring into the driver name, database string and display text that Db::open works
 * with. The text is first cut into key and value pairs, then the Provider value picks the route: a
 * SQLite file, an ODBC string passed through whole, or an OLE DB string rebuilt key by key for
 * ODBC. Only the last route takes the server address apart, through readServer. No state is kept
 * between calls, and unusable input ends in fail, whose exception Db::open rethrows as a DbError.
 */
#include "store/connection_string.h"

#include <QList>
#include <QPair>
#include <stdexcept>

namespace store {

namespace {

using Pairs = QList<QPair<QString, QString>>;

// OLE DB form: key=value pairs split by ';'. A value may be quoted with " or ' (a doubled quote
// stands for itself), so it can hold ';' and '='.
Pairs splitPairs(const QString& s) {
  Pairs out;
  qsizetype i = 0;
  const qsizetype n = s.size();
  while (i < n) {
    const qsizetype eq = s.indexOf(QLatin1Char('='), i);
    const qsizetype semi = s.indexOf(QLatin1Char(';'), i);
    // In "a;b=c" the first ';' (1) comes before the first '=' (3), so scanning resumes at 2;
    // without this test the key would read "a;b".
    if (eq < 0 || (semi >= 0 && semi < eq)) {  // a part without '=' is skipped
      if (semi < 0) break;
      i = semi + 1;
      continue;
    }
    const QString key = s.mid(i, eq - i).trimmed();
    qsizetype j = eq + 1;
    while (j < n && s[j].isSpace()) ++j;
    QString value;
    if (j < n && (s[j] == QLatin1Char('"') || s[j] == QLatin1Char('\''))) {
      const QChar quote = s[j++];
      // A quote that is never closed takes the rest of the string as its value. Quoted text is not
      // trimmed, so "a;""b " yields a;"b with its trailing space.
      while (j < n) {
        if (s[j] == quote) {
          if (j + 1 < n && s[j + 1] == quote) {
            value += quote;
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        value += s[j++];
      }
      // Anything between the closing quote and the next ';' is dropped.
      const qsizetype end = s.indexOf(QLatin1Char(';'), j);
      i = end < 0 ? n : end + 1;
    } else {
      const qsizetype end = s.indexOf(QLatin1Char(';'), j);
      value = s.mid(j, (end < 0 ? n : end) - j).trimmed();
      i = end < 0 ? n : end + 1;
    }
    if (!key.isEmpty()) out.append({key, value});
  }
  return out;
}

// The order of the pairs decides, not the order of the names: "DSN=x;Driver=y" asked for Driver or
// DSN gives x. A missing key and an empty value look alike to callers, which test isEmpty().
QString valueOf(const Pairs& pairs, std::initializer_list<const char*> names) {
  for (const auto& p : pairs)
    for (const char* n : names)
      if (p.first.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return p.second;
  return {};
}

// ODBC values holding ';' or braces must be braced.
QString odbcValue(const QString& v) {
  // Spaces at either end are braced too, so that they stay part of the value. A '}' inside is
  // doubled because a single one would end it: a}b becomes {a}}b}.
  if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('{')) || v.contains(QLatin1Char('}')) ||
      v.startsWith(QLatin1Char(' ')) || v.endsWith(QLatin1Char(' ')))
    return QLatin1Char('{') + QString(v).replace(QLatin1String("}"), QLatin1String("}}")) + QLatin1Char('}');
  return v;
}

// Matches part of the text, so a path to the driver library counts as well as its registered name.
bool namesFreeTds(const QString& driver) {
  return driver.contains(QLatin1String("FreeTDS"), Qt::CaseInsensitive) ||
         driver.contains(QLatin1String("tdsodbc"), Qt::CaseInsensitive);
}

[[noreturn]] void fail(const QString& why) { throw std::runtime_error(why.toStdString()); }

// An empty instance or port means none was given; the host is filled whenever readServer returns.
struct SqlServerAddress {
  QString host, instance, port;
};

// "Data Source" as SQL Server clients read it: [tcp:]host[\instance][,port], where "(local)", "."
// and "localhost" name this machine; the port wins over the instance.
SqlServerAddress readServer(QString text) {
  text = text.trimmed();
  if (text.isEmpty()) fail(QStringLiteral("connectstring names no server (Data Source)"));
  if (text.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
    text = text.mid(4).trimmed();
  else if (text.startsWith(QLatin1String("lpc:"), Qt::CaseInsensitive))
    text = text.mid(4).trimmed();
  else if (text.startsWith(QLatin1String("np:"), Qt::CaseInsensitive) || text.startsWith(QLatin1String("\\\\")))
    fail(QStringLiteral("connectstring names a named pipe (%1); give the server as host or host,port").arg(text));
  if (text.startsWith(QLatin1String("(localdb)"), Qt::CaseInsensitive))
    fail(QStringLiteral("connectstring names a LocalDB instance (%1), which only runs on Windows").arg(text));
  SqlServerAddress a;
  // The port is cut off before the instance: HOST\INST,1433 gives port 1433, then instance INST,
  // then host HOST. The other order would leave ",1433" inside the instance.
  const qsizetype comma = text.indexOf(QLatin1Char(','));
  if (comma >= 0) {
    a.port = text.mid(comma + 1).trimmed();
    text = text.left(comma).trimmed();
    bool ok = false;
    const int port = a.port.toInt(&ok);
    // A comma with nothing after it also fails here, since empty text is no number.
    if (!ok || port <= 0 || port > 65535) fail(QStringLiteral("connectstring names a bad port: %1").arg(a.port));
  }
  const qsizetype slash = text.indexOf(QLatin1Char('\\'));
  if (slash >= 0) {
    a.instance = text.mid(slash + 1).trimmed();
    text = text.left(slash).trimmed();
  }
  if (text == QLatin1String(".") || text.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0 ||
      text.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
    text = QStringLiteral("127.0.0.1");
  // Catches what the first check lets through, such as ",1433", where text remains but no host.
  if (text.isEmpty()) fail(QStringLiteral("connectstring names no server host (Data Source)"));
  a.host = text;
  return a;
}

}  // namespace

ConnectionTarget parseConnectString(const QString& connectString, const QString& odbcDriver) {
  const QString s = connectString.trimmed();
  if (s.isEmpty()) fail(QStringLiteral("connectstring is empty"));
  const Pairs pairs = splitPairs(s);
  const QString provider = valueOf(pairs, {"Provider"});
  ConnectionTarget t;

  if (provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0) {
    t.backend = Backend::Sqlite;
    t.qtDriver = QStringLiteral("QSQLITE");
    t.databaseName = valueOf(pairs, {"Data Source"});
    if (t.databaseName.isEmpty()) fail(QStringLiteral("connectstring names no SQLite file (Data Source)"));
    t.shown = QStringLiteral("SQLite ") + t.databaseName;
    return t;
  }

  // Reached only without a Provider; with one, a Driver key in the string has no effect.
  if (provider.isEmpty() && !valueOf(pairs, {"Driver", "DSN"}).isEmpty()) {
    t.backend = Backend::SqlServer;
    t.qtDriver = QStringLiteral("QODBC");
    t.databaseName = s;
    t.freeTds = namesFreeTds(valueOf(pairs, {"Driver"}));
    // Built from chosen keys rather than from the string itself, which may hold a password.
    t.shown = QStringLiteral("ODBC ") + valueOf(pairs, {"Driver", "DSN"}) + QLatin1Char(' ') +
              valueOf(pairs, {"Server", "Servername"});
    return t;
  }

  // Compared by prefix, so names with a version suffix, such as SQLNCLI11, match too.
  if (provider.startsWith(QLatin1String("SQLOLEDB"), Qt::CaseInsensitive) ||
      provider.startsWith(QLatin1String("SQLNCLI"), Qt::CaseInsensitive) ||
      provider.startsWith(QLatin1String("MSOLEDBSQL"), Qt::CaseInsensitive)) {
    const QString catalog = valueOf(pairs, {"Initial Catalog", "Database"});
    const QString user = valueOf(pairs, {"User ID", "UID"});
    const QString password = valueOf(pairs, {"Password", "PWD"});
    const SqlServerAddress address = readServer(valueOf(pairs, {"Data Source", "Server", "Address"}));
    const bool freeTds = namesFreeTds(odbcDriver);
    QString odbc = QStringLiteral("Driver={%1};").arg(odbcDriver);
    // FreeTDS takes the port as a key of its own; the vendor's drivers read "host,port" and "host\instance".
    if (!address.port.isEmpty())
      odbc += freeTds ? QStringLiteral("Server=%1;Port=%2;").arg(odbcValue(address.host), address.port)
                      : QStringLiteral("Server=%1;").arg(odbcValue(address.host + QLatin1Char(',') + address.port));
    else if (!address.instance.isEmpty())
      odbc += QStringLiteral("Server=%1;").arg(odbcValue(address.host + QLatin1Char('\\') + address.instance));
    else
      odbc += QStringLiteral("Server=%1;").arg(odbcValue(address.host));
    if (!catalog.isEmpty()) odbc += QStringLiteral("Database=%1;").arg(odbcValue(catalog));
    // Without a user the login is the integrated one, and a password given alone is ignored. Both
    // values go into one arg() call: chained calls would replace a "%2" inside the user name with
    // the password.
    if (!user.isEmpty())
      odbc += QStringLiteral("UID=%1;PWD=%2;").arg(odbcValue(user), odbcValue(password));
    else
      odbc += QStringLiteral("Trusted_Connection=yes;");
    // One protocol version (SQL Server 2008's, which later servers speak too): with "auto" FreeTDS
    // retries a silent server without any time limit. Texts cross the driver as UTF-8.
    if (freeTds) odbc += QStringLiteral("TDS_Version=7.3;ClientCharset=UTF-8;");
    // For messages only, so it keeps the instance even when a port is given and the ODBC string
    // leaves the instance out.
    const QString server = address.host +
                           (address.instance.isEmpty() ? QString() : QLatin1Char('\\') + address.instance) +
                           (address.port.isEmpty() ? QString() : QLatin1Char(',') + address.port);
    t.backend = Backend::SqlServer;
    t.qtDriver = QStringLiteral("QODBC");
    t.databaseName = odbc;
    t.freeTds = freeTds;
    t.shown = QStringLiteral("SQL Server %1 %2").arg(server, catalog);
    return t;
  }

  if (provider.isEmpty()) fail(QStringLiteral("connectstring names no provider"));
  fail(QStringLiteral("connectstring names an unknown provider: %1").arg(provider));
}

}  // namespace store
