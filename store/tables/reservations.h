#pragma once
#include <QString>

namespace store {

class Db;

// zy_yyxx: the front desk's reservations of technicians.
class Reservations {
 public:
  explicit Reservations(Db& db) : db_(db) {}

  // Every reservation of the technician goes (he was dispatched).
  void dropOfTechnician(const QString& technician);

 private:
  Db& db_;
};

}  // namespace store
