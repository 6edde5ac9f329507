#pragma once
#include <QString>

namespace store {

class Db;

// zy_hjs: technicians a room's guests do not want again; the rotation boards pass them over for
// that room (the board read in Technicians::onBoard).
class RoomExclusions {
 public:
  explicit RoomExclusions(Db& db) : db_(db) {}

  // The room's list goes (a new guest, a cleaned room).
  void clearRoom(const QString& room);

 private:
  Db& db_;
};

}  // namespace store
