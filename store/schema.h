#pragma once
#include <QString>
#include <QStringList>
#include <memory>

namespace store {

class Clock;
class Db;

// Tables, views, indexes and the rotation-count procedure of a stand-alone installation.
// One table list renders both the SQLite schema and the SQL Server script.
namespace schema {

enum class Kind { Text, DateTime, Count, Identity };

struct Column {
  const char* name;
  Kind kind = Kind::Text;
};

struct Table {
  const char* name;
  QList<Column> columns;
};

const QList<Table>& tables();

// Creates what is missing (tables, columns, views, indexes); rows already stored stay. Sets the
// procedure stand-ins on the connection.
void create(Db& db);
// Makes the SQLite file at path (see createSqliteFile), opens it and creates the schema. Throws DbError.
std::unique_ptr<Db> createSqlite(const QString& path, const Clock& clock);
struct ScriptOptions {
  // Alter the views and the procedure that already exist; by default they belong to the front desk.
  bool replaceViews = false;
};
// Script for SQL Server 2008 or later with the same tables, columns, views, procedure and indexes:
// every batch makes one missing object and leaves an existing one alone.
QString sqlServerScript(const ScriptOptions& options = {});
// The statements that stand in for a stored procedure on SQLite; empty when unknown.
QStringList sqliteProcedure(const QString& name);

}  // namespace schema

}  // namespace store
