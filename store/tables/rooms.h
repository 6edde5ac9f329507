#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace store {

class Db;

// A room's terminal: its address and its room code.
struct RoomTerminal {
  QString address;  // fip
  QString code;     // fh
};

// A room as its light shows it.
struct RoomLight {
  QString code;         // fh
  QString state;        // fstate
  QString serviceFlag;  // ffzstate
  QString address;      // fip
};

// The rooms and their terminals (zy_room).
class Rooms {
 public:
  explicit Rooms(Db& db) : db_(db) {}

  // froomname of a terminal's room code; "" when the code is not configured.
  QString nameOf(const QString& code);
  // froomname and fstate of a terminal's room code, read together; "" when the code is not configured.
  std::pair<QString, QString> nameAndStateOf(const QString& code);
  // fstate of the room; "" when unknown.
  QString stateOf(const QString& room);
  // fh of the room; "" when unknown.
  QString codeOf(const QString& room);
  // flc of the room.
  QString floorOf(const QString& room);
  void setState(const QString& room, const QString& state);
  // The room gets the state and the service flag together.
  void setStateAndServiceFlag(const QString& room, const QString& state, const QString& serviceFlag);
  void setServiceFlag(const QString& room, const QString& serviceFlag);
  // One room goes to `left`, the other to `entered` (a move of a bill), in one statement.
  void swapStates(const QString& leftRoom, const QString& left, const QString& enteredRoom, const QString& entered);

  // The room's terminal, when the room is known.
  std::optional<RoomTerminal> terminalOf(const QString& room);
  // fip of a room code; "" when unknown.
  QString addressOfCode(const QString& code);
  // Every terminal address, once.
  QStringList terminalAddresses();
  QList<RoomLight> lights();

 private:
  Db& db_;
};

}  // namespace store
