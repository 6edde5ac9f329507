#pragma once
#include <QString>

namespace store {

class Db;

// The front desk's users and their permission cards (zy_login).
class Logins {
 public:
  explicit Logins(Db& db) : db_(db) {}

  // fuser of a permission card; "" when unknown.
  QString userOfCard(const QString& card);

 private:
  Db& db_;
};

}  // namespace store
