#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <utility>

namespace store {

class Db;

// A bill as it is opened (zy_xfmain).
struct NewBill {
  QString bill;        // fxfdid
  QString room;        // froomname
  QDateTime openedAt;  // fdatetime
  QString openedBy;    // fkduser
  QString roomCard;    // ffkh
  QString persons;     // frs
  QString state;       // fstate (bill_state::)
};

// A room by its terminal code, with its open bill as the room link holds it and that bill's state.
struct RoomBill {
  QString room;       // zy_room.froomname; "" when the code is not configured
  QString bill;       // zy_xfdroombed.fxfdid; "" when the room is not open
  QString billState;  // zy_xfmain.fstate of the bill; "" when unknown
};

// The bills: zy_xfmain and its history twin zy_xfmainhis, the room's link to its open bill
// (zy_xfdroombed), the bill number counter (zy_maxxfd) and the room's automatic charges (zy_roomxf).

class Bills {
 public:
  explicit Bills(Db& db) : db_(db) {}

  // Advances the counter and returns the new number in one statement; "" when the counter is
  // missing or not a whole number (it is then left as it is).
  QString takeNumber();
  void open(const NewBill& bill);

  void linkToRoom(const QString& bill, const QString& room);
  void unlinkRoom(const QString& room);

  // The room of the code, its linked bill and the bill's state, in one statement.
  RoomBill ofRoomCode(const QString& roomCode);

  // The room's bill in `state`; "" when none.
  QString billOfRoomInState(const QString& room, const QString& state);
  // What refuses an opening, in one statement: a bill in `state` of another room holds the room
  // card (first), the room has a bill in `state` (second).
  std::pair<bool, bool> cardElsewhereAndRoomBill(const QString& roomCard, const QString& state, const QString& room);
  // The room's latest bill, open or not; "" when it never had one.
  QString latestOfRoom(const QString& room);

  // The bill and its room link go to another room.
  void moveToRoom(const QString& bill, const QString& room);
  void setPersons(const QString& bill, const QString& persons);
  // Who cleaned after the bill, on the open bill and on its history copy alike.
  void recordCleaner(const QString& bill, const QString& user);

  // Names of the items charged on every opening of the room.
  QStringList automaticChargesOf(const QString& room);

 private:
  Db& db_;
};

}  // namespace store
