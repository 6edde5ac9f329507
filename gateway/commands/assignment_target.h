#pragma once
#include <QString>

namespace store {
class Db;
}  // namespace store

namespace gateway {

// The room and item a dispatch or a rotation assigns technicians to.
struct AssignmentTarget {
  QString user;  // login of the permission card
  QString roomName;
  QString bill;  // the room's open bill
};

// What dispatch and rotation check first, in this order: the permission card has a login, the room
// has an open bill, the bill is not settled, and the item takes assigned technicians
// (zy_sp.ffjfw "否"). Empty when all hold and *target is filled; otherwise the refusal, its texts
// naming the action ("派工", "轮单").
QString checkAssignmentTarget(store::Db& db, const QString& employeeCard, const QString& roomCode,
                              const QString& itemCode, const QString& action, AssignmentTarget* target);

}  // namespace gateway
