/*
 * Runs SQL on an already open ODBC connection and returns the outcome as text rows and a count. A
 * Statement owns one statement handle: the constructor prepares it, run() binds values, executes
 * and can be repeated, while direct() sends a batch on a short-lived handle. Both hand the return
 * code of the execution to readResults(), which walks through the results and reads cells with
 * columnText(). ODBC errors are thrown as Failure, built by diagnostics() from the handle's
 * records, so these must be read before the handle is used again or freed.
 */
#include "store/odbc_statement.h"

#include "store/db.h"

#include <sql.h>
#include <sqlext.h>

#include <QDateTime>
#include <vector>

namespace store::odbc {

// The pointer casts between QString data and SQLWCHAR, and the byte counts computed with either
// size, rest on this.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC's wide characters must be UTF-16 units");

namespace {

// Longest NVARCHAR that is not NVARCHAR(MAX).
constexpr qsizetype kLongestNvarchar = 4000;

// The pointer is into s and ends with a zero unit, which SQL_NTS relies on; s must stay alive and
// unchanged while it is used.
const SQLWCHAR* wide(const QString& s) { return reinterpret_cast<const SQLWCHAR*>(s.utf16()); }

// Every diagnostic record of the handle; a lock time-out or deadlock among them names the failure.
Failure diagnostics(SQLSMALLINT type, SQLHANDLE h, const QString& fallback) {
  Failure f;
  QStringList texts;
  // Records are numbered from 1; the first number without a record ends the loop.
  for (SQLSMALLINT i = 1;; ++i) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLWCHAR message[1024];
    SQLSMALLINT length = 0;
    const SQLRETURN r = SQLGetDiagRecW(type, h, i, state, &native, message, SQLSMALLINT(std::size(message)), &length);
    if (!SQL_SUCCEEDED(r)) break;
    // For a cut message, length is the full length and not what was stored, hence the cap at 1023
    // units.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(message),
                                            qMin<qsizetype>(length, qsizetype(std::size(message)) - 1));
    const QString sqlState = QString::fromUtf16(reinterpret_cast<const char16_t*>(state), 5);
    texts << text.trimmed();
    if (f.sqlState.isEmpty()) f.sqlState = sqlState;
    // The first SQLSTATE and the first non-zero native number stand, unless a later record is 1205
    // or 1222, which replaces both. Records (01000, 0) and (40001, 1205) give 1205 with 40001.
    if (f.nativeError == 0 || native == 1205 || native == 1222) {
      if (native != 0) f.nativeError = int(native);
      if (native == 1205 || native == 1222) f.sqlState = sqlState;
    }
  }
  texts.removeAll(QString());
  f.text = texts.isEmpty() ? fallback : texts.join(QStringLiteral("; "));
  return f;
}

[[noreturn]] void fail(SQLHSTMT h, const QString& fallback) { throw diagnostics(SQL_HANDLE_STMT, h, fallback); }

QString timestampText(const SQL_TIMESTAMP_STRUCT& t) {
  return textOf(QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second)));
}

// One column of the current row as text; null as "".
QString columnText(SQLHSTMT h, SQLUSMALLINT column, SQLSMALLINT type) {
  SQLLEN indicator = 0;
  SQLRETURN r;
  switch (type) {
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
    case SQL_DATETIME: {
      SQL_TIMESTAMP_STRUCT t{};
      r = SQLGetData(h, column, SQL_C_TYPE_TIMESTAMP, &t, sizeof t, &indicator);
      if (!SQL_SUCCEEDED(r)) fail(h, QStringLiteral("cannot read a date-time column"));
      return indicator == SQL_NULL_DATA ? QString(QLatin1String("")) : timestampText(t);
    }
    case SQL_TYPE_DATE: {
      SQL_DATE_STRUCT d{};
      r = SQLGetData(h, column, SQL_C_TYPE_DATE, &d, sizeof d, &indicator);
      if (!SQL_SUCCEEDED(r)) fail(h, QStringLiteral("cannot read a date column"));
      if (indicator == SQL_NULL_DATA) return QLatin1String("");
      return textOf(QDate(d.year, d.month, d.day));
    }
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT: {
      SQLBIGINT n = 0;
      r = SQLGetData(h, column, SQL_C_SBIGINT, &n, sizeof n, &indicator);
      if (!SQL_SUCCEEDED(r)) fail(h, QStringLiteral("cannot read a number column"));
      return indicator == SQL_NULL_DATA ? QString(QLatin1String("")) : QString::number(qint64(n));
    }
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE: {
      double d = 0;
      r = SQLGetData(h, column, SQL_C_DOUBLE, &d, sizeof d, &indicator);
      if (!SQL_SUCCEEDED(r)) fail(h, QStringLiteral("cannot read a number column"));
      return indicator == SQL_NULL_DATA ? QString(QLatin1String("")) : textOf(d);
    }
    default: break;
  }
  // Texts (and anything else) as UTF-16, read in pieces.
  QString out(QLatin1String(""));
  SQLWCHAR buffer[2048];
  for (;;) {
    r = SQLGetData(h, column, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
    if (r == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(r)) fail(h, QStringLiteral("cannot read a text column"));
    if (indicator == SQL_NULL_DATA) return QLatin1String("");
    // One unit of the buffer goes to the terminator the driver writes with each piece.
    const qsizetype room = qsizetype(std::size(buffer)) - 1;
    // The indicator holds the bytes that were left before this call, or SQL_NO_TOTAL. A text of
    // 5000 units reports 10000 bytes and yields 2047, then 2047, then 906 units.
    const qsizetype got = (indicator == SQL_NO_TOTAL || indicator / qsizetype(sizeof(SQLWCHAR)) > room)
                              ? room
                              : indicator / sizeof(SQLWCHAR);
    out += QStringView(reinterpret_cast<const char16_t*>(buffer), got);
    if (r == SQL_SUCCESS) break;  // SQL_SUCCESS_WITH_INFO: more of the value follows
  }
  return out;
}

// The values of one run, kept alive until the run has ended.
struct Bound {
  std::vector<QByteArray> data;
  std::vector<SQLLEN> indicators;
};

// Binds one value as parameter n, counted from 1. data and indicator belong to the caller and must
// outlive the execution.
void bindParameter(SQLHSTMT h, SQLUSMALLINT n, const QVariant& v, QByteArray& data, SQLLEN& indicator) {
  SQLSMALLINT cType = SQL_C_WCHAR, sqlType = SQL_WVARCHAR, digits = 0;
  SQLULEN size = 1;
  // NULL unless a branch below finds a value; null variants and invalid dates therefore go out as
  // NULL of their own type.
  indicator = SQL_NULL_DATA;
  // Copies the raw bytes of a fixed-size value. The indicator only has to differ from
  // SQL_NULL_DATA, as ODBC takes the length from the C type.
  auto fixed = [&](const auto& value) {
    data = QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
    indicator = 0;
  };
  switch (v.isValid() ? v.typeId() : QMetaType::UnknownType) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort: {
      cType = SQL_C_SLONG;
      sqlType = SQL_INTEGER;
      size = 10;
      if (!v.isNull()) fixed(SQLINTEGER(v.toInt()));
      break;
    }
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long: {
      cType = SQL_C_SBIGINT;
      sqlType = SQL_BIGINT;
      size = 19;
      if (!v.isNull()) fixed(SQLBIGINT(v.toLongLong()));
      break;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
      cType = SQL_C_DOUBLE;
      sqlType = SQL_DOUBLE;
      size = 15;
      if (!v.isNull()) fixed(v.toDouble());
      break;
    }
    case QMetaType::Bool: {
      cType = SQL_C_BIT;
      sqlType = SQL_BIT;
      if (!v.isNull()) fixed(static_cast<unsigned char>(v.toBool() ? 1 : 0));
      break;
    }
    case QMetaType::QDateTime: {
      // To the second: the rows hold no fractions.
      cType = SQL_C_TYPE_TIMESTAMP;
      sqlType = SQL_TYPE_TIMESTAMP;
      // The length of "yyyy-mm-dd hh:mm:ss" without a fraction: 10 + 1 + 8 = 19.
      size = 19;
      const QDateTime t = v.toDateTime();
      if (t.isValid()) {
        SQL_TIMESTAMP_STRUCT s{};
        s.year = SQLSMALLINT(t.date().year());
        s.month = SQLUSMALLINT(t.date().month());
        s.day = SQLUSMALLINT(t.date().day());
        s.hour = SQLUSMALLINT(t.time().hour());
        s.minute = SQLUSMALLINT(t.time().minute());
        s.second = SQLUSMALLINT(t.time().second());
        fixed(s);
      }
      break;
    }
    case QMetaType::QDate: {
      cType = SQL_C_TYPE_DATE;
      sqlType = SQL_TYPE_DATE;
      size = 10;
      const QDate d = v.toDate();
      if (d.isValid()) {
        SQL_DATE_STRUCT s{};
        s.year = SQLSMALLINT(d.year());
        s.month = SQLUSMALLINT(d.month());
        s.day = SQLUSMALLINT(d.day());
        fixed(s);
      }
      break;
    }
    case QMetaType::QByteArray: {
      cType = SQL_C_BINARY;
      sqlType = SQL_VARBINARY;
      data = v.toByteArray();
      size = SQLULEN(qMax<qsizetype>(1, data.size()));
      if (!v.isNull()) indicator = SQLLEN(data.size());
      break;
    }
    case QMetaType::UnknownType: break;  // NULL
    default: {
      // Texts as NVARCHAR of their own length: nothing is converted to the login's code page
      // and nothing is cut (a value too long for its column is refused by the server).
      const QString s = v.toString();
      if (!s.isNull()) {
        // The buffer and indicator count bytes, while size below counts UTF-16 units: "中文" has 4
        // bytes and size 2.
        data = QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * qsizetype(sizeof(char16_t)));
        indicator = SQLLEN(data.size());
      }
      // An empty text still declares size 1; its indicator of 0 is what makes it '' and not NULL.
      size = SQLULEN(qMax<qsizetype>(1, s.size()));
      // 4000 units still go as NVARCHAR; from 4001 on the long type is needed.
      if (s.size() > kLongestNvarchar) sqlType = SQL_WLONGVARCHAR;
      break;
    }
  }
  // Comes after the indicator is set, so the filler never counts as part of the value.
  if (data.isEmpty()) data = QByteArray(sizeof(char16_t), '\0');  // a buffer even for NULL and ''
  const SQLRETURN r = SQLBindParameter(h, n, SQL_PARAM_INPUT, cType, sqlType, size, digits, data.data(),
                                       SQLLEN(data.size()), &indicator);
  if (!SQL_SUCCEEDED(r)) fail(h, QStringLiteral("cannot bind parameter %1").arg(n));
}

// The time-out is an attribute of the handle and is passed as a number in the pointer argument.
// Negative values become 0, which means no limit.
void setTimeout(SQLHSTMT h, int seconds) {
  const SQLRETURN r =
      SQLSetStmtAttr(h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(qMax(0, seconds))), 0);
  if (!SQL_SUCCEEDED(r)) fail(h, QStringLiteral("cannot set the query time-out"));
}

SQLHSTMT allocate(void* connection) {
  // If this fails there is no statement handle to ask, so the diagnostics come from the
  // connection.
  SQLHSTMT h = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(connection), &h)))
    throw diagnostics(SQL_HANDLE_DBC, static_cast<SQLHDBC>(connection), QStringLiteral("cannot allocate a statement"));
  return h;
}

}  // namespace

bool connectionDead(void* connection) {
  SQLUINTEGER dead = SQL_CD_FALSE;
  const SQLRETURN r = SQLGetConnectAttr(static_cast<SQLHDBC>(connection), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
  // A driver that cannot answer counts as alive; only a definite yes returns true.
  return SQL_SUCCEEDED(r) && dead == SQL_CD_TRUE;
}

Statement::Statement(void* connection, const QString& sql) : handle_(allocate(connection)) {
  if (!SQL_SUCCEEDED(SQLPrepareW(handle_, const_cast<SQLWCHAR*>(wide(sql)), SQL_NTS))) {
    // The order matters: freeing the handle discards its diagnostics. It is freed here by hand
    // because the destructor does not run when a constructor throws.
    const Failure f = diagnostics(SQL_HANDLE_STMT, handle_, QStringLiteral("cannot prepare the statement"));
    SQLFreeHandle(SQL_HANDLE_STMT, handle_);
    handle_ = nullptr;
    throw f;
  }
}

Statement::~Statement() {
  if (handle_) SQLFreeHandle(SQL_HANDLE_STMT, handle_);
}

Outcome Statement::run(const QVariantList& params, int timeoutSeconds) {
  // Closes a cursor that an earlier run left open by throwing. The reset then drops bindings that
  // still point into that run's Bound, which no longer exists.
  SQLFreeStmt(handle_, SQL_CLOSE);
  SQLFreeStmt(handle_, SQL_RESET_PARAMS);
  setTimeout(handle_, timeoutSeconds);
  Bound bound;
  bound.data.resize(size_t(params.size()));
  bound.indicators.resize(size_t(params.size()));
  for (qsizetype i = 0; i < params.size(); ++i)
    bindParameter(handle_, SQLUSMALLINT(i + 1), params[i], bound.data[size_t(i)], bound.indicators[size_t(i)]);
  const SQLRETURN rc = SQLExecute(handle_);
  Outcome out = readResults(rc);
  // Ends the cursor, so the prepared statement can be run again.
  SQLFreeStmt(handle_, SQL_CLOSE);
  return out;
}

Outcome Statement::direct(void* connection, const QString& sql, int timeoutSeconds) {
  // A local object, so its destructor frees the handle also when the time-out, the batch or the
  // reading throws.
  Statement s;
  s.handle_ = allocate(connection);
  setTimeout(s.handle_, timeoutSeconds);
  return s.readResults(SQLExecDirectW(s.handle_, const_cast<SQLWCHAR*>(wide(sql)), SQL_NTS));
}

// rc is the return code of the execution. Only the first result set and the first row count are
// kept, but later results are still stepped through, so that an error in a later statement of a
// batch is thrown too. An insert followed by a select gives count 1 and the select's rows; a
// select alone leaves count at -1.
Outcome Statement::readResults(short rc) {
  SQLHSTMT h = handle_;
  if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE) fail(h, QStringLiteral("the statement failed"));
  Outcome out;
  bool counted = false;
  for (;;) {
    SQLSMALLINT columns = 0;
    // After SQL_NO_DATA there is no result to ask about; columns stays 0 and the count branch
    // below ends the loop.
    if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(SQLNumResultCols(h, &columns)))
      fail(h, QStringLiteral("cannot read the results"));
    if (columns > 0) {
      // Rows of a second or later set are not fetched; SQLMoreResults() discards them.
      if (!out.hasResultSet) {
        out.hasResultSet = true;
        // The types are collected once and reused by columnText() for every row; the names are
        // required by the call but not kept.
        std::vector<SQLSMALLINT> types(static_cast<size_t>(columns));
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
          SQLWCHAR name[256];
          SQLSMALLINT nameLength = 0, digits = 0, nullable = 0;
          SQLULEN size = 0;
          if (!SQL_SUCCEEDED(SQLDescribeColW(h, c, name, 256, &nameLength, &types[c - 1], &size, &digits, &nullable)))
            fail(h, QStringLiteral("cannot describe the results"));
        }
        for (;;) {
          const SQLRETURN f = SQLFetch(h);
          if (f == SQL_NO_DATA) break;
          if (!SQL_SUCCEEDED(f)) fail(h, QStringLiteral("cannot fetch a row"));
          QStringList row;
          row.reserve(columns);
          for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) row << columnText(h, c, types[c - 1]);
          out.rows.append(row);
        }
      }
    } else if (!counted) {
      // The first count: -1 when the server sent none (NOCOUNT on) or the statement counts nothing.
      SQLLEN n = -1;
      if (rc == SQL_NO_DATA)
        n = 0;  // a searched update or delete that touched no row
      else if (!SQL_SUCCEEDED(SQLRowCount(h, &n)))
        fail(h, QStringLiteral("cannot read the row count"));
      out.count = n;
      counted = true;
      if (rc == SQL_NO_DATA) break;
    }
    // Moves to the next result of the batch and discards what is unread of the current one. A
    // failure of a later statement shows up here, not in the first return code.
    rc = SQLMoreResults(h);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) fail(h, QStringLiteral("the statement failed"));
  }
  return out;
}

}  // namespace store::odbc
