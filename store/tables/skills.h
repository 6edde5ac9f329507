#pragma once
#include <QString>

class Db;

namespace store {

// zy_jssdtype: which service items (fksdtype, by name) each technician can serve.
class Skills {
 public:
  explicit Skills(Db& db) : db_(db) {}

  bool canServe(const QString& technician, const QString& itemName);
  // Technicians of the sex who can serve the item, are not away (leave, off duty, reserved,
  // circled) and have no line waiting for them.
  qint64 countFree(const QString& itemName, const QString& sex);

 private:
  Db& db_;
};

}  // namespace store
