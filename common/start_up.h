#pragma once
#include <QLoggingCategory>
#include <QString>
#include <memory>

#include "common/operator.h"

namespace store {
class Clock;
class Db;
class IniFile;
}  // namespace store

namespace common {

inline const QString kConnectFailed = QStringLiteral("连接数据库失败，请检查连接配置！");

// connect.ini's database keys: `connectstring`, and `odbcdriver` (default FreeTDS) for SQL Server strings.
struct DatabaseKeys {
  QString connectString;
  QString odbcDriver;
};
DatabaseKeys databaseKeys(const store::IniFile& ini);

// The database both programs open at start-up, named by databaseKeys; a database it cannot write, or
// one without every table of the schema (the step that makes them is named), is refused. Throws DbError with the
// reason; std::runtime_error when the GBK converter is missing (every Chinese text would turn into '?').
std::unique_ptr<store::Db> openDatabase(const store::IniFile& ini, const store::Clock& clock);

// The one way both programs end a failed start-up: the message and the reason on standard error,
// the reason in the program's log, and the operator told in a box with OK and Cancel (the program
// ends on either) that shows the reason under the message. Roomlink's box has the stop icon,
// Textpost's the information icon.
void reportStartUpFailure(Operator& op, const QLoggingCategory& log, const QString& reason,
                          Operator::Icon icon = Operator::Icon::Stop);
// The box's text: the message, then the reason.
QString startUpFailureText(const QString& reason);

// A start-up refused for a reason other than the database (the machine key): the reason on standard
// error and in the log, and the operator told it.
void reportStartUpRefusal(Operator& op, const QLoggingCategory& log, const QString& reason);

}  // namespace common
