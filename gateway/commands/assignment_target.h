#pragma once
#include <QString>

#include "store/tables/items.h"

namespace store {
class Db;
}  // namespace store

namespace gateway {

// The room and item a dispatch or a rotation assigns technicians to.
struct AssignmentTarget {
  QString user;  // login of the permission card
  QString roomName;
  QString bill;             // the room's open bill
  store::ServiceItem item;  // the item's service row, read once for the whole command
};

// What dispatch and rotation check first, in this order: the permission card has a login, the room
// has an open bill, the bill is not settled, and the item takes assigned technicians
// (zy_sp.ffjfw "否"). Empty when all hold and *target is filled; otherwise the refusal, its texts
// naming the action ("派工", "轮单"). The room, its bill and the bill's state come in one statement.
QString checkAssignmentTarget(store::Db& db, const QString& employeeCard, const QString& roomCode,
                              const QString& itemCode, const QString& action, AssignmentTarget* target);

}  // namespace gateway
