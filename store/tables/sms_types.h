#pragma once
#include <QStringList>

namespace store {

class Db;

// The message types offered at the desk (sms_ptype).
class SmsTypes {
 public:
  explicit SmsTypes(Db& db);
  // The distinct types, in the order returned.
  QStringList distinctTypes();

 private:
  Db& db_;
};

}  // namespace store
