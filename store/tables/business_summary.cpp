/*
 * Refills zy_yymessage from the day's item figures and looks up single totals by name. itemOf sees
 * the day as of the last rebuildItemSummary, while paymentOf reads zy_yehz directly and needs no
 * rebuild.
 */
#include "store/tables/business_summary.h"

#include "store/db.h"

namespace store {

void BusinessSummary::rebuildItemSummary() {
  Db::Transaction tx(db_);
  db_.exec(db_.dialect().truncateTable(QStringLiteral("zy_yymessage")));
  // Items A (count 2, takings 30) and B (1, 10), both of type T in zy_sp, give the lines A 2 30, B
  // 1 10 and T 3 40. Adding up the whole table would therefore count takings twice. An item in
  // neither zy_sp nor zy_spxf keeps its own line but enters no type's sum.
  db_.exec(QStringLiteral(
      "insert into zy_yymessage (fspname, fcount, fssje) "
      "select fspname, fcount, fssje from zy_yehzfwhz "
      "union all "
      "select fsptype as fspname, fcount, fhj as fssje from ("
      "select fsptype, sum(fcount) as fcount, sum(fssje) as fhj from ("
      "select b.fspname, e.fsptype, fssje, fcount from zy_yehzfwhz b inner join zy_sp e on b.fspname = e.fspname"
      ") a group by fsptype "
      "union all "
      "select fsptype, sum(fcount) as fcount, sum(fssje) as fhj from ("
      "select c.fspname, d.fsptype, fssje, fcount from zy_yehzfwhz c inner join zy_spxf d on c.fspname = d.fspname"
      ") a group by fsptype) a"));
  tx.commit();
}

// No row gives nullopt, which keeps a missing type apart from a total of 0.
std::optional<PaymentTotal> BusinessSummary::paymentOf(const QString& type) {
  const QList<Row> rows =
      db_.rows(db_.dialect().selectFirst(1, QStringLiteral("ftype, fje from zy_yehz where ftype = ?")), {type});
  if (rows.isEmpty()) return std::nullopt;
  return PaymentTotal{rows[0].value(0), rows[0].value(1)};
}

std::optional<ItemTotal> BusinessSummary::itemOf(const QString& name) {
  const QList<Row> rows = db_.rows(
      db_.dialect().selectFirst(1, QStringLiteral("fspname, fcount, fssje from zy_yymessage where fspname = ?")),
      {name});
  if (rows.isEmpty()) return std::nullopt;
  return ItemTotal{rows[0].value(0), rows[0].value(1), rows[0].value(2)};
}

}  // namespace store
