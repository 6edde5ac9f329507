#include "store/tables/business_summary.h"

#include "store/db.h"

namespace store {

void BusinessSummary::rebuildItemSummary() {
  const Dialect& d = db_.dialect();
  Db::Transaction tx(db_);
  // A plain delete: truncate needs ALTER on the table, which a data-writer login lacks.
  db_.exec(QStringLiteral("delete from zy_yymessage"));
  db_.exec(QStringLiteral(
      "insert into zy_yymessage (fspname, fcount, fssje) select fspname, fcount, fssje from zy_yehzfwhz"));
  // The counts and amounts are texts: summed as the numbers they hold, and written back in one
  // text form (the engines would turn a sum into text each their own way).
  const QString sums =
      QStringLiteral("sum(%1), sum(%2)")
          .arg(d.decimalNumber(QStringLiteral("b.fcount")), d.decimalNumber(QStringLiteral("b.fssje")));
  const QList<Row> categories =
      db_.rows(QStringLiteral("select e.fsptype, %1 from zy_yehzfwhz b inner join zy_sp e on b.fspname = e.fspname "
                              "group by e.fsptype "
                              "union all "
                              "select e.fsptype, %1 from zy_yehzfwhz b inner join zy_spxf e on b.fspname = e.fspname "
                              "group by e.fsptype")
                   .arg(sums));
  for (const Row& r : categories)
    db_.exec(QStringLiteral("insert into zy_yymessage (fspname, fcount, fssje) values (?, ?, ?)"),
             {r.value(0), r.value(1), r.value(2)});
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
