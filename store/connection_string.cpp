#include "store/connection_string.h"

#include <QList>
#include <QPair>
#include <stdexcept>

namespace {

using Pairs = QList<QPair<QString, QString>>;

Pairs splitPairs(const QString& s) {
  Pairs out;
  for (const QString& part : s.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const qsizetype eq = part.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    out.append({part.left(eq).trimmed(), part.mid(eq + 1).trimmed()});
  }
  return out;
}

QString valueOf(const Pairs& pairs, std::initializer_list<const char*> names) {
  for (const auto& p : pairs)
    for (const char* n : names)
      if (p.first.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return p.second;
  return {};
}

// ODBC values holding ';' or braces must be braced.
QString odbcValue(const QString& v) {
  if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('{')) || v.contains(QLatin1Char('}')) ||
      v.startsWith(QLatin1Char(' ')) || v.endsWith(QLatin1Char(' ')))
    return QLatin1Char('{') + QString(v).replace(QLatin1String("}"), QLatin1String("}}")) + QLatin1Char('}');
  return v;
}

[[noreturn]] void fail(const QString& why) { throw std::runtime_error(why.toStdString()); }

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

  if (provider.isEmpty() && !valueOf(pairs, {"Driver", "DSN"}).isEmpty()) {
    t.backend = Backend::SqlServer;
    t.qtDriver = QStringLiteral("QODBC");
    t.databaseName = s;
    t.shown = QStringLiteral("ODBC ") + valueOf(pairs, {"Driver", "DSN"}) + QLatin1Char(' ') +
              valueOf(pairs, {"Server", "Servername"});
    return t;
  }

  if (provider.startsWith(QLatin1String("SQLOLEDB"), Qt::CaseInsensitive) ||
      provider.startsWith(QLatin1String("SQLNCLI"), Qt::CaseInsensitive) ||
      provider.startsWith(QLatin1String("MSOLEDBSQL"), Qt::CaseInsensitive)) {
    QString server = valueOf(pairs, {"Data Source", "Server", "Address"});
    const QString catalog = valueOf(pairs, {"Initial Catalog", "Database"});
    const QString user = valueOf(pairs, {"User ID", "UID"});
    const QString password = valueOf(pairs, {"Password", "PWD"});
    if (server.isEmpty()) fail(QStringLiteral("connectstring names no server (Data Source)"));
    QString port;
    const qsizetype comma = server.indexOf(QLatin1Char(','));
    if (comma > 0) {
      port = server.mid(comma + 1).trimmed();
      server = server.left(comma).trimmed();
    }
    QString odbc = QStringLiteral("Driver={%1};Server=%2;").arg(odbcDriver, odbcValue(server));
    if (!port.isEmpty()) odbc += QStringLiteral("Port=%1;").arg(odbcValue(port));
    if (!catalog.isEmpty()) odbc += QStringLiteral("Database=%1;").arg(odbcValue(catalog));
    if (!user.isEmpty()) odbc += QStringLiteral("UID=%1;PWD=%2;").arg(odbcValue(user), odbcValue(password));
    else odbc += QStringLiteral("Trusted_Connection=yes;");
    t.backend = Backend::SqlServer;
    t.qtDriver = QStringLiteral("QODBC");
    t.databaseName = odbc;
    t.shown = QStringLiteral("SQL Server %1 %2").arg(server, catalog);
    return t;
  }

  if (provider.isEmpty()) fail(QStringLiteral("connectstring names no provider"));
  fail(QStringLiteral("connectstring names an unknown provider: %1").arg(provider));
}
