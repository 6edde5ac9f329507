#pragma once
#include <QString>

namespace store {

class Db;

// The room cards the parlour has issued (zy_cardset).
class RoomCards {
 public:
  explicit RoomCards(Db& db) : db_(db) {}

  // True when the card is issued (an empty card id never is).
  bool isIssued(const QString& card);

 private:
  Db& db_;
};

}  // namespace store
