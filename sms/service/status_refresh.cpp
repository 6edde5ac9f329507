#include "sms/service/status_refresh.h"
#include "store/vocabulary/sms.h"

QVariantList dayRange(const QDate& from, const QDate& to) {
  return {QDateTime(from, QTime(0, 0, 0)), QDateTime(to, QTime(23, 59, 59))};
}

QList<Row> loadLiveList(Db& db, const StatusFilter& filter) {
  QString sql = QStringLiteral(
      "select fid, fname, fphone, fmess, fdatetime, fstate from sms_mess "
      "where fdatetime >= ? and fdatetime <= ?");
  QVariantList params = dayRange(filter.from, filter.to);
  if (!filter.state.isEmpty() && filter.state != sms_state::kAll) {
    sql += QStringLiteral(" and fstate = ?");
    params << filter.state;
  }
  sql += QStringLiteral(" order by fdatetime");
  return db.rows(sql, params);
}

StatusCounts countStates(Db& db, const QDate& from, const QDate& to) {
  // One pass over the range instead of three counting queries.
  const QList<Row> rows = db.rows(
      QStringLiteral("select fstate, count(*) from sms_mess where fdatetime >= ? and fdatetime <= ? "
                     "and fstate in (?, ?, ?) group by fstate"),
      dayRange(from, to) + QVariantList{sms_state::kWaiting, sms_state::kSent, sms_state::kFailed});
  StatusCounts c;
  for (const Row& r : rows) {
    const int n = r.value(1).toInt();
    if (r.value(0) == sms_state::kWaiting) c.waiting = n;
    else if (r.value(0) == sms_state::kSent) c.sent = n;
    else if (r.value(0) == sms_state::kFailed) c.failed = n;
  }
  return c;
}

QString waitingText(int n) { return QStringLiteral("等待发送信息为：") + QString::number(n); }
QString sentText(int n) { return QStringLiteral("已发送信息为：") + QString::number(n); }
QString failedText(int n) { return QStringLiteral("发送失败信息为：") + QString::number(n); }
