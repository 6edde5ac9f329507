#pragma once
#include <QString>

namespace store {

class Db;

// zy_jssdtype: which service items (fksdtype, by name) each technician can serve.
class Skills {
 public:
  explicit Skills(Db& db) : db_(db) {}

  bool canServe(const QString& technician, const QString& itemName);

 private:
  Db& db_;
};

}  // namespace store
