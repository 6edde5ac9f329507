#include "store/tables/exchange_records.h"

#include <QCryptographicHash>

#include "store/db.h"

namespace store {

QString ExchangeRecords::requestDigest(const QString& request) {
  // A datagram's lookup and its record ask for the same request one after the other.
  thread_local QString lastRequest, lastDigest;
  if (lastDigest.isEmpty() || request != lastRequest) {
    lastDigest = QString::fromLatin1(QCryptographicHash::hash(request.toUtf8(), QCryptographicHash::Sha256).toHex());
    lastRequest = request;
  }
  return lastDigest;
}

namespace {
QString buildRecentReplySql(const Dialect& d);
}

QString ExchangeRecords::recentReplySql(const Dialect& d) {
  // Built once per form: every datagram runs it.
  static const QString forms[2][2] = {
      {buildRecentReplySql(Dialect(Backend::Sqlite)), buildRecentReplySql(Dialect(Backend::Sqlite, true))},
      {buildRecentReplySql(Dialect(Backend::SqlServer)), buildRecentReplySql(Dialect(Backend::SqlServer, true))}};
  return forms[d.backend() == Backend::Sqlite ? 0 : 1][d.carriesServerForm() ? 1 : 0];
}

namespace {

QString buildRecentReplySql(const Dialect& d) {
  // The digest narrows the search to the one request (an index key cannot hold the 8 KB request
  // itself on SQL Server); the request is still compared whole.
  // DATEDIFF(mi, fdatetime, getdate()) <= 1 holds exactly when fdatetime is at or after the start
  // of the minute before the server's current one (later times included). Written as that bound,
  // it is worked out once per lookup and keeps the search on the (fip, fjsdigest, fdatetime) index
  // instead of costing a function call for every row of the address.
  // ISO 8601 with the 'T': SQL Server reads it the same under every language.
  // The request is looked up by its digest (a datagram is longer than an index key may be) and
  // then compared exactly: under a case-insensitive collation 'abc' would replay 'ABC '.
  const QString anchor = QStringLiteral("'2000-01-01T00:00:00'");
  const QString previousMinute = d.addMinutes(anchor, d.minutesBetween(anchor, d.now()) + QStringLiteral(" - 1"));
  return d.selectFirst(1, QStringLiteral("ffscode from zy_cmdata where fip = ? and fjsdigest = ? and fdatetime >= ") +
                              previousMinute + QStringLiteral(" and ") +
                              d.exactlyEquals(QStringLiteral("fjscode"), QStringLiteral("?")) +
                              QStringLiteral(" and fstate = ?"));
}

}  // namespace

std::optional<QString> ExchangeRecords::recentReply(const QString& address, const QString& request,
                                                    const QString& state) {
  const QList<Row> rows = db_.rows(recentReplySql(db_.dialect()), {address, requestDigest(request), request, state});
  if (rows.isEmpty()) return std::nullopt;
  return rows.first().value(0);
}

void ExchangeRecords::record(const ExchangeRecord& r) {
  db_.exec(QStringLiteral(
               "insert into zy_cmdata (fjscode, fjsdigest, ffscode, fip, fdatetime, fstate) values (?, ?, ?, ?, ?, ?)"),
           {r.request, requestDigest(r.request), r.reply, r.address, r.at, r.state});
}

qlonglong ExchangeRecords::countSince(const QDateTime& from) {
  return db_.value(QStringLiteral("select count(*) from zy_cmdata where fdatetime >= ?"), {from}).toLongLong();
}

}  // namespace store
