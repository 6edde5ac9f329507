#pragma once
#include <QList>
#include <QString>
#include <optional>

namespace store {

class Db;

// An item's name and one of its prices.
struct NamedPrice {
  QString name;   // fspname
  QString price;  // the price column the operation names
};

// A service item's type and name.
struct ItemKind {
  QString type;  // fsptype
  QString name;  // fspname
};

// What an added clock of a service item costs and lasts.
struct AddedClockTerms {
  QString name;     // fspname
  QString price;    // fjzjg
  QString minutes;  // fjztimelong, per unit
};

// A service item's prices by order kind, its name and its length.
struct ServicePrices {
  QString rotationPrice;  // fjg
  QString namedPrice;     // fdzjg
  QString addedPrice;     // fjzjg
  QString name;           // fspname
  QString minutes;        // ftimelong
};

// What the assignment commands read of a service item, in one statement.
struct ServiceItem {
  QString name;            // fspname
  QString type;            // fsptype
  QString price;           // fjg
  QString namedCallPrice;  // fdzjg
  bool hasAddOn = false;   // ffjfw equals the add-on asked for
};

// One entry of the terminals' menu.
struct MenuEntry {
  QString id;    // fspid
  QString name;  // fspname
};

// A goods category and how many goods it holds.
struct GoodsCategory {
  QString type;  // fsptype
  QString count;
};

// The service items (zy_sp) and the goods (zy_spxf).
class Items {
 public:
  explicit Items(Db& db) : db_(db) {}

  // Looked up in the service items first, then in the goods, each value on its own: a name found
  // in one table may take its price from the other. "" when neither has it.
  QString idByName(const QString& name);
  QString nameOf(const QString& itemId);
  QString priceOf(const QString& itemId);
  // Both, the same way, in one statement per table.
  NamedPrice nameAndPriceOf(const QString& itemId);

  // Service items only.
  QString serviceNameOf(const QString& itemId);
  QString serviceTypeOf(const QString& itemId);
  // fsptype and fspname of the service item, read together.
  ItemKind serviceTypeAndNameOf(const QString& itemId);
  // ftimelong and fspname, read together.
  std::optional<NamedPrice> durationAndNameOf(const QString& itemId);
  QString durationOf(const QString& itemId);
  // The service item of the code, with whether its ffjfw equals `addOn`; nothing when none has the code.
  std::optional<ServiceItem> serviceItem(const QString& itemId, const QString& addOn);
  // True when a service item of the code has ffjfw equal to `addOn`.
  bool isServiceWithAddOn(const QString& itemId, const QString& addOn);
  // The service item's terms when its ffjfw is `addOn`.
  std::optional<AddedClockTerms> addedClockTerms(const QString& itemId, const QString& addOn);
  std::optional<NamedPrice> rotationTerms(const QString& itemId, const QString& addOn);
  std::optional<ServicePrices> servicePrices(const QString& itemId, const QString& addOn);

  // The goods row of the code: its name and fjg.
  std::optional<NamedPrice> goodsOf(const QString& itemId);

  // The terminals' menu: every service item, and the goods on the menu (fxz `onMenu`) by category.
  QList<MenuEntry> services();
  QList<GoodsCategory> goodsCategories(const QString& onMenu);
  QList<MenuEntry> goodsOfCategory(const QString& type, const QString& onMenu);

 private:
  QString serviceItemThenGoods(const char* column, const char* key, const QString& value);
  Db& db_;
};

}  // namespace store
