#include "store/dialect.h"

#include <stdexcept>

#include "store/clock.h"

namespace store {

namespace {

const QString kOpen = QStringLiteral("/*T-SQL[");
const QString kMid = QStringLiteral("]*/");
const QString kClose = QStringLiteral("/*]T-SQL*/");

// Keeps the server form (server = true) or the SQLite form of every carried piece.
QString render(const QString& sql, bool server) {
  if (!sql.contains(kOpen)) return sql;
  QString out;
  out.reserve(sql.size());
  qsizetype i = 0;
  while (i < sql.size()) {
    const qsizetype open = sql.indexOf(kOpen, i);
    if (open < 0) {
      out += QStringView(sql).mid(i);
      break;
    }
    out += QStringView(sql).mid(i, open - i);
    const qsizetype mid = sql.indexOf(kMid, open + kOpen.size());
    if (mid < 0) throw std::logic_error("unterminated dialect piece");
    // The SQLite part may hold whole pieces of its arguments; find the close that matches.
    qsizetype j = mid + kMid.size(), depth = 1, sqliteStart = j;
    while (depth > 0) {
      const qsizetype nextOpen = sql.indexOf(kOpen, j), nextClose = sql.indexOf(kClose, j);
      if (nextClose < 0) throw std::logic_error("unterminated dialect piece");
      if (nextOpen >= 0 && nextOpen < nextClose) {
        ++depth;
        j = sql.indexOf(kMid, nextOpen) + kMid.size();
      } else {
        --depth;
        j = nextClose + kClose.size();
      }
    }
    if (server)
      out += QStringView(sql).mid(open + kOpen.size(), mid - open - kOpen.size());
    else
      out += render(sql.mid(sqliteStart, j - kClose.size() - sqliteStart), false);
    i = j;
  }
  return out;
}

}  // namespace

QString Dialect::nativeForm(const QString& sql) { return render(sql, false); }
QString Dialect::serverForm(const QString& sql) { return render(sql, true); }
bool Dialect::carriesServerForm(const QString& sql) { return sql.contains(kOpen); }

// The server form is built from the server forms of the arguments, so it never holds a comment.
QString Dialect::piece(const QString& server, const QString& sqlite) const {
  if (backend_ == Backend::SqlServer) return server;
  if (!carry_) return sqlite;
  return kOpen + server + kMid + sqlite + kClose;
}

QString Dialect::minutesBetween(const QString& a, const QString& b) const {
  return piece(QStringLiteral("DATEDIFF(mi, %1, %2)").arg(serverForm(a), serverForm(b)),
               QStringLiteral("datediff_mi(%1, %2)").arg(a, b));
}

QString Dialect::top(int n) const { return piece(QStringLiteral("top %1 ").arg(n), QString()); }

QString Dialect::limit(int n) const { return piece(QString(), QStringLiteral(" limit %1").arg(n)); }

QString Dialect::selectPage(const QString& columns, const QString& fromWhere, const QString& orderBy) const {
  return piece(QStringLiteral("select %1 from (select %1, row_number() over (order by %3) as frow %2) x "
                              "where frow <= ? and frow > ? order by frow")
                   .arg(columns, serverForm(fromWhere), orderBy),
               QStringLiteral("select %1 %2 order by %3 limit ? offset ?").arg(columns, fromWhere, orderBy));
}

QVariantList Dialect::pageParameters(const QVariantList& fromWhere, int offset, int count) const {
  // Both forms have the page's two markers after the selection's own: SQL Server's are the last row
  // number and the one before the first, SQLite's the limit and the offset.
  if (backend_ == Backend::SqlServer) return fromWhere + QVariantList{offset + count, offset};
  return fromWhere + QVariantList{count, offset};
}

QString Dialect::concat(const QString& a, const QString& b) const {
  return piece(QStringLiteral("%1 + %2").arg(serverForm(a), serverForm(b)), QStringLiteral("%1 || %2").arg(a, b));
}

QString Dialect::hourOf(const QString& dateTime) const {
  return piece(QStringLiteral("datepart(hh, %1)").arg(serverForm(dateTime)),
               QStringLiteral("cast(strftime('%H', %1) as integer)").arg(dateTime));
}

QString Dialect::addSeconds(const QString& dateTime, const QString& seconds) const {
  return piece(QStringLiteral("dateadd(ss, %1, %2)").arg(serverForm(seconds), serverForm(dateTime)),
               QStringLiteral("datetime(%1, (%2) || ' seconds')").arg(dateTime, seconds));  // "-120 seconds" too
}

QString Dialect::addMinutes(const QString& dateTime, const QString& minutes) const {
  return piece(QStringLiteral("dateadd(mi, %1, %2)").arg(serverForm(minutes), serverForm(dateTime)),
               QStringLiteral("datetime(%1, (%2) || ' minutes')").arg(dateTime, minutes));
}

QString Dialect::bumpDigitCounter(const QString& table, const QString& column) const {
  // OUTPUT without INTO is refused on a table with a trigger, so the new value goes through a
  // table variable and is selected at the end of the same batch.
  // (No "set nocount on": it would outlive the batch and blank every later row count of the
  // connection; Db steps over the update's count to the selected rows instead.)
  return piece(QStringLiteral("declare @bumped table (v varchar(20)); "
                              "update %1 set %2 = cast(cast(%2 as bigint) + 1 as varchar(20)) "
                              "output inserted.%2 into @bumped "
                              "where %2 <> '' and %2 not like '%[^0-9]%' and len(%2) <= 18; "
                              "select v from @bumped")
                   .arg(table, column),
               QStringLiteral("update %1 set %2 = cast(cast(%2 as integer) + 1 as text) "
                              "where %2 <> '' and %2 not glob '*[^0-9]*' and length(%2) <= 18 "
                              "returning %2")
                   .arg(table, column));
}

namespace {

// The text with spaces around it dropped, and that text without a leading sign.
struct NumberText {
  QString trimmed, unsigned_;
};

NumberText serverNumberText(const QString& text) {
  const QString t = QStringLiteral("ltrim(rtrim(%1))").arg(text);
  // A binary collation: under the parlour's width-insensitive one '２' would pass for [0-9].
  return {t,
          QStringLiteral(
              "substring(%1, case when left(%1, 1) collate Latin1_General_BIN2 in ('+', '-') then 2 else 1 end, 4000) "
              "collate Latin1_General_BIN2")
              .arg(t)};
}

NumberText sqliteNumberText(const QString& text) {
  const QString t = QStringLiteral("trim(%1, ' ')").arg(text);
  return {t, QStringLiteral("substr(%1, case when substr(%1, 1, 1) in ('+', '-') then 2 else 1 end)").arg(t)};
}

}  // namespace

QString Dialect::wholeNumber(const QString& text) const {
  const NumberText s = serverNumberText(serverForm(text)), q = sqliteNumberText(text);
  return piece(QStringLiteral("(case when %2 <> '' and %2 not like '%[^0-9]%' and len(%2) <= 9 "
                              "then cast(%1 as int) else 0 end)")
                   .arg(s.trimmed, s.unsigned_),
               QStringLiteral("(case when %2 <> '' and %2 not glob '*[^0-9]*' and length(%2) <= 9 "
                              "then cast(%1 as integer) else 0 end)")
                   .arg(q.trimmed, q.unsigned_));
}

QString Dialect::decimalNumber(const QString& text) const {
  const NumberText s = serverNumberText(serverForm(text)), q = sqliteNumberText(text);
  return piece(QStringLiteral("(case when %2 <> '' and %2 not like '%[^0-9.]%' and %2 not like '%.%.%' "
                              "and %2 not like '.%' and %2 not like '%.' and len(%2) <= 16 "
                              "then cast(%1 as float) else 0 end)")
                   .arg(s.trimmed, s.unsigned_),
               QStringLiteral("(case when %2 <> '' and %2 not glob '*[^0-9.]*' and %2 not glob '*.*.*' "
                              "and %2 not glob '.*' and %2 not glob '*.' and length(%2) <= 16 "
                              "then cast(%1 as real) else 0 end)")
                   .arg(q.trimmed, q.unsigned_));
}

QString Dialect::exactlyEquals(const QString& a, const QString& b) const {
  return piece(QStringLiteral("%1 collate Latin1_General_BIN2 = %2").arg(serverForm(a), serverForm(b)),
               QStringLiteral("%1 = %2").arg(a, b));
}

QString Dialect::like(const QString& a, const QString& pattern) const {
  return QStringLiteral("%1 like %2 escape '\\'").arg(a, pattern);
}

QDateTime Dialect::dateTimeValue(const QDateTime& t) const {
  if (!t.isValid() || t.time().msec() == 0) return t;
  return t.addMSecs(-t.time().msec());
}

QVariant Dialect::parameter(const QVariant& v) const {
  const bool server = backend_ == Backend::SqlServer;
  switch (v.typeId()) {
    case QMetaType::QDateTime: {
      const QDateTime t = v.toDateTime();
      if (!t.isValid()) return QVariant(QString());  // a null text binds as NULL on both drivers
      return server ? isoDateTimeText(t) : dateTimeText(t);
    }
    case QMetaType::QDate: {
      const QDate d = v.toDate();
      if (!d.isValid()) return QVariant(QString());
      // A bare 'yyyy-MM-dd' is read by the login's date format on SQL Server; with the time it is not.
      return server ? isoDateTimeText(d.startOfDay()) : d.toString(Qt::ISODate);
    }
    default: return v;
  }
}

QString likeLiteral(const QString& text) {
  QString out;
  out.reserve(text.size() + 4);
  for (const QChar c : text) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
      out += QLatin1Char('\\');
    out += c;
  }
  return out;
}

}  // namespace store
