#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>

#include "store/connection_string.h"

namespace store {

// The few pieces of SQL that differ between SQL Server and SQLite. Statements are written
// once and take these pieces; nothing translates whole statements.
//
// A SQLite dialect that carries the server form (the test recorder turns it on) wraps each piece
// as "/*T-SQL[server]*/sqlite/*]T-SQL*/", so a statement built from literals and pieces holds both
// renderings however the call site joins them; Db sends nativeForm() and records serverForm().
class Dialect {
 public:
  explicit Dialect(Backend b, bool carryServerForm = false) : backend_(b), carry_(carryServerForm) {}
  Backend backend() const { return backend_; }
  bool carriesServerForm() const { return carry_; }

  // Server's current time. On SQLite a function registered on the connection reads the program's clock.
  QString now() const { return QStringLiteral("getdate()"); }
  // Whole minute boundaries crossed from a to b (SQL Server's DATEDIFF(mi, a, b)).
  QString minutesBetween(const QString& a, const QString& b) const;
  // The first n rows: selectFirst(1, "cols from ... order by ...") is "select top 1 cols ..." on
  // SQL Server and "select cols ... limit 1" on SQLite.
  QString selectFirst(int n, const QString& rest) const { return QStringLiteral("select ") + top(n) + rest + limit(n); }
  // One page of an ordered selection: `count` rows from the `offset`-th on (0 the first), bound as
  // pageParameters gives them; fromWhere is "from ... where ..."; columns are plain names.
  // SQL Server 2008 has no OFFSET, so there the rows are numbered.
  QString selectPage(const QString& columns, const QString& fromWhere, const QString& orderBy) const;
  // selectPage's parameters: fromWhere's, then the page's two as each engine's form takes them.
  QVariantList pageParameters(const QVariantList& fromWhere, int offset, int count) const;
  QString concat(const QString& a, const QString& b) const;
  QString hourOf(const QString& dateTime) const;
  // a + seconds, as a date-time
  QString addSeconds(const QString& dateTime, const QString& seconds) const;
  // A date-time to bind as a parameter: the value itself, to the second (rows hold no fractions).
  // It travels as a date-time; parameter() gives it the form of the backend.
  QDateTime dateTimeValue(const QDateTime& t) const;
  // A bound value as this backend receives it. Date-times (QDateTime, QDate) go to SQL Server as
  // ISO 8601 "yyyy-MM-ddTHH:mm:ss", which reads the same under every language and SET DATEFORMAT,
  // and to SQLite as the "yyyy-MM-dd HH:mm:ss" ("yyyy-MM-dd") text its rows hold; an invalid one
  // as null. Everything else, texts that look like dates among them, stays as it is.
  QVariant parameter(const QVariant& v) const;
  // a + minutes, as a date-time
  QString addMinutes(const QString& dateTime, const QString& minutes) const;
  // One statement that adds 1 to a counter held as digits in a one-row table and returns the new
  // value; a counter that is not plain digits (or too long to add to) matches nothing.
  QString bumpDigitCounter(const QString& table, const QString& column) const;

  // A number kept in a text column, the same on both engines for any text: spaces around it
  // dropped, then an optional sign and ASCII digits (wholeNumber: at most 9 of them; decimalNumber:
  // at most 17 characters, a point between digits allowed); anything else ('', '3人', '1e3', '２',
  // '12abc') and null count as 0. wholeNumber is an integer, decimalNumber a float.
  QString wholeNumber(const QString& text) const;
  QString decimalNumber(const QString& text) const;
  // "a = b" that matches only the same characters: no case, width or trailing-space variants
  // (SQL Server compares with a binary collation; SQLite's own compare is already binary).
  QString exactlyEquals(const QString& a, const QString& b) const;
  // "a like pattern" for a pattern built with likeLiteral(): the escape character named.
  QString like(const QString& a, const QString& pattern) const;

  // The statement as this program's backend runs it: carried server forms dropped.
  static QString nativeForm(const QString& sql);
  // The statement as SQL Server would receive it: every carried piece in its server form.
  static QString serverForm(const QString& sql);
  static bool carriesServerForm(const QString& sql);

 private:
  QString piece(const QString& server, const QString& sqlite) const;
  // The two halves selectFirst() puts around the statement.
  QString top(int n) const;
  QString limit(int n) const;

  Backend backend_;
  bool carry_;
};

// A LIKE pattern that matches `text` literally in a statement that says "escape '\\'": '%' and '_'
// (and '[' on SQL Server) in names would otherwise act as wildcards.
QString likeLiteral(const QString& text);

}  // namespace store
