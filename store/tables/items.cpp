#include "store/tables/items.h"

#include "store/db.h"

namespace store {

namespace {

// Expects the id in the first column and the name in the second, so both menu queries must select
// them in that order.
QList<MenuEntry> entries(const QList<Row>& rows) {
  QList<MenuEntry> out;
  for (const Row& r : rows) out.append({r.value(0), r.value(1)});
  return out;
}

}  // namespace

// `column` of the service item matching `key`, else of the goods; column and key are our own names.
QString Items::serviceItemThenGoods(const char* column, const char* key, const QString& value) {
  // The three-argument arg() replaces all markers in one pass, so the "%1" put in for the table
  // survives as a marker for the next step. For idByName this gives "select fspid from %1 where
  // fspname = ?". Chained single arg() calls would put the key where the table belongs.
  const QString sql = QStringLiteral("select %1 from %2 where %3 = ?")
                          .arg(QLatin1String(column), QStringLiteral("%1"), QLatin1String(key));
  const QString v = db_.value(sql.arg(QStringLiteral("zy_sp")), {value});
  // Blank text counts as not found: a service item that exists but has an empty fjg still sends
  // priceOf on to the goods.
  if (!v.isEmpty()) return v;
  return db_.value(sql.arg(QStringLiteral("zy_spxf")), {value});
}

QString Items::idByName(const QString& name) { return serviceItemThenGoods("fspid", "fspname", name); }
QString Items::nameOf(const QString& itemId) { return serviceItemThenGoods("fspname", "fspid", itemId); }
QString Items::priceOf(const QString& itemId) { return serviceItemThenGoods("fjg", "fspid", itemId); }

// Fills each field from the first table that has a value for it. If zy_sp gives a name but a blank
// fjg, the pass over zy_spxf fills in the price and leaves the name as it is.
NamedPrice Items::nameAndPriceOf(const QString& itemId) {
  NamedPrice out;
  for (const char* table : {"zy_sp", "zy_spxf"}) {
    const QList<Row> rows =
        db_.rows(QStringLiteral("select fspname, fjg from %1 where fspid = ?").arg(QLatin1String(table)), {itemId});
    const Row first = rows.isEmpty() ? Row() : rows.first();
    if (out.name.isEmpty()) out.name = first.value(0);
    if (out.price.isEmpty()) out.price = first.value(1);
    // Both fields are known, so the goods table need not be asked.
    if (!out.name.isEmpty() && !out.price.isEmpty()) break;
  }
  return out;
}

QString Items::serviceNameOf(const QString& itemId) {
  return db_.value(QStringLiteral("select fspname from zy_sp where fspid = ?"), {itemId});
}

QString Items::serviceTypeOf(const QString& itemId) {
  return db_.value(QStringLiteral("select fsptype from zy_sp where fspid = ?"), {itemId});
}

// An unknown item gives an ItemKind with both fields empty rather than an optional, so it looks
// the same as an item whose type and name are blank.
ItemKind Items::serviceTypeAndNameOf(const QString& itemId) {
  const QList<Row> rows = db_.rows(QStringLiteral("select fsptype, fspname from zy_sp where fspid = ?"), {itemId});
  if (rows.isEmpty()) return {};
  return {rows.first().value(0), rows.first().value(1)};
}

// NamedPrice is reused here with the length in minutes in its price field. The select lists
// ftimelong first while the struct starts with the name, hence the swapped indexes.
std::optional<NamedPrice> Items::durationAndNameOf(const QString& itemId) {
  const QList<Row> rows = db_.rows(QStringLiteral("select ftimelong, fspname from zy_sp where fspid = ?"), {itemId});
  if (rows.isEmpty()) return std::nullopt;
  return NamedPrice{rows.first().value(1), rows.first().value(0)};
}

QString Items::durationOf(const QString& itemId) {
  return db_.value(QStringLiteral("select ftimelong from zy_sp where fspid = ?"), {itemId});
}

std::optional<ServiceItem> Items::serviceItem(const QString& itemId, const QString& addOn) {
  // The add-on is compared by the database, as isServiceWithAddOn does.
  const QList<Row> rows = db_.rows(QStringLiteral("select fspname, fsptype, fjg, fdzjg, "
                                                  "case when ffjfw = ? then 1 else 0 end from zy_sp where fspid = ?"),
                                   {addOn, itemId});
  if (rows.isEmpty()) return std::nullopt;
  const Row& r = rows.first();
  return ServiceItem{r.value(0), r.value(1), r.value(2), r.value(3), r.value(4) == QLatin1String("1")};
}

bool Items::isServiceWithAddOn(const QString& itemId, const QString& addOn) {
  return db_.exists(QStringLiteral("select fspid from zy_sp where fspid = ? and ffjfw = ?"), {itemId, addOn});
}

// Nothing comes back both when the item is unknown and when its ffjfw differs from `addOn`; the
// caller cannot tell the two apart.
std::optional<AddedClockTerms> Items::addedClockTerms(const QString& itemId, const QString& addOn) {
  const QList<Row> rows = db_.rows(
      QStringLiteral("select fspname, fjzjg, fjztimelong from zy_sp where fspid = ? and ffjfw = ?"), {itemId, addOn});
  if (rows.isEmpty()) return std::nullopt;
  return AddedClockTerms{rows.first().value(0), rows.first().value(1), rows.first().value(2)};
}

std::optional<NamedPrice> Items::rotationTerms(const QString& itemId, const QString& addOn) {
  const QList<Row> rows =
      db_.rows(QStringLiteral("select fspname, fjg from zy_sp where fspid = ? and ffjfw = ?"), {itemId, addOn});
  if (rows.isEmpty()) return std::nullopt;
  return NamedPrice{rows.first().value(0), rows.first().value(1)};
}

// The select list follows the field order of ServicePrices; a column added or moved in one must be
// added or moved in the other.
std::optional<ServicePrices> Items::servicePrices(const QString& itemId, const QString& addOn) {
  const QList<Row> rows =
      db_.rows(QStringLiteral("select fjg, fdzjg, fjzjg, fspname, ftimelong from zy_sp where fspid = ? and ffjfw = ?"),
               {itemId, addOn});
  if (rows.isEmpty()) return std::nullopt;
  const Row& r = rows.first();
  return ServicePrices{r.value(0), r.value(1), r.value(2), r.value(3), r.value(4)};
}

// The price is selected before the name, so the indexes are swapped to fit NamedPrice.
std::optional<NamedPrice> Items::goodsOf(const QString& itemId) {
  const QList<Row> rows = db_.rows(QStringLiteral("select fjg, fspname from zy_spxf where fspid = ?"), {itemId});
  if (rows.isEmpty()) return std::nullopt;
  return NamedPrice{rows.first().value(1), rows.first().value(0)};
}

QList<MenuEntry> Items::services() {
  return entries(db_.rows(QStringLiteral("select fspid,fspname from zy_sp order by fspid")));
}

// Categories come from grouping the goods themselves, so one with no goods marked `onMenu` does
// not appear at all rather than with a count of 0.
QList<GoodsCategory> Items::goodsCategories(const QString& onMenu) {
  QList<GoodsCategory> out;
  for (const Row& r :
       db_.rows(QStringLiteral(
                    "select fsptype,count(*) as fcount from zy_spxf where fxz=? group by fsptype order by fsptype"),
                {onMenu}))
    out.append({r.value(0), r.value(1)});
  return out;
}

// Takes the same `onMenu` mark as goodsCategories; with the same value, the entries listed for a
// category agree with its count.
QList<MenuEntry> Items::goodsOfCategory(const QString& type, const QString& onMenu) {
  return entries(db_.rows(QStringLiteral("select fspid,fspname from zy_spxf where fsptype=? and fxz=? order by fspid"),
                          {type, onMenu}));
}

}  // namespace store
