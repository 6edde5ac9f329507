#pragma once
#include <QString>
#include <optional>

namespace store {

class Db;

// A payment type's total of the day (zy_yehz).
struct PaymentTotal {
  QString type;    // ftype
  QString amount;  // fje
};

// An item's, or an item type's, count and takings of the day (zy_yymessage).
struct ItemTotal {
  QString name;    // fspname: an item name or an item type
  QString count;   // fcount
  QString amount;  // fssje
};

// The day's business figures the front desk sums up (zy_yehz, zy_yehzfwhz) and the item summary
// the business report reads them through (zy_yymessage).
class BusinessSummary {
 public:
  explicit BusinessSummary(Db& db) : db_(db) {}

  // zy_yymessage anew: every item of the day, then each item type's sum (service items and goods).
  void rebuildItemSummary();
  // The first total of the payment type; none when the day has none.
  std::optional<PaymentTotal> paymentOf(const QString& type);
  // The first line of the item summary with that name; none when there is none.
  std::optional<ItemTotal> itemOf(const QString& name);

 private:
  Db& db_;
};

}  // namespace store
