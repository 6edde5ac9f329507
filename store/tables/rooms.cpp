#include "store/tables/rooms.h"

#include "store/db.h"

namespace store {

QString Rooms::nameOf(const QString& code) {
  return db_.value(QStringLiteral("select froomname from zy_room where fh = ?"), {code});
}

std::pair<QString, QString> Rooms::nameAndStateOf(const QString& code) {
  const QList<Row> rows = db_.rows(QStringLiteral("select froomname, fstate from zy_room where fh = ?"), {code});
  if (rows.isEmpty()) return {};
  return {rows.first().value(0), rows.first().value(1)};
}

QString Rooms::stateOf(const QString& room) {
  return db_.value(QStringLiteral("select fstate from zy_room where froomname = ?"), {room});
}

QString Rooms::codeOf(const QString& room) {
  return db_.value(QStringLiteral("select fh from zy_room where froomname = ?"), {room});
}

QString Rooms::floorOf(const QString& room) {
  return db_.value(QStringLiteral("select flc from zy_room where froomname = ?"), {room});
}

void Rooms::setState(const QString& room, const QString& state) {
  db_.exec(QStringLiteral("update zy_room set fstate = ? where froomname = ?"), {state, room});
}

// One update sets both columns, so no reader finds the new state beside the old flag.
void Rooms::setStateAndServiceFlag(const QString& room, const QString& state, const QString& serviceFlag) {
  db_.exec(QStringLiteral("update zy_room set fstate = ?, ffzstate = ? where froomname = ?"),
           {state, serviceFlag, room});
}

void Rooms::setServiceFlag(const QString& room, const QString& serviceFlag) {
  db_.exec(QStringLiteral("update zy_room set ffzstate = ? where froomname = ?"), {serviceFlag, room});
}

// Values bind in placeholder order, which is not the parameter order. Leaving A as "x" and
// entering B as "y" binds B, y, x, A, B: row B matches the case and gets y, row A falls to the
// else and gets x. The where clause is what keeps that else from reaching other rooms.
void Rooms::swapStates(const QString& leftRoom, const QString& left, const QString& enteredRoom,
                       const QString& entered) {
  // The entered room is asked first: were both the same room, it ends entered, as two updates in
  // that order would leave it.
  db_.exec(
      QStringLiteral("update zy_room set fstate = case when froomname = ? then ? else ? end where froomname in (?, ?)"),
      {enteredRoom, entered, left, leftRoom, enteredRoom});
}

// Reads rows rather than a single value, so an unknown room (nullopt) stays distinct from a known
// room whose address is empty.
std::optional<RoomTerminal> Rooms::terminalOf(const QString& room) {
  const QList<Row> rows = db_.rows(QStringLiteral("select fip, fh from zy_room where froomname=?"), {room});
  if (rows.isEmpty()) return std::nullopt;
  return RoomTerminal{rows.first().value(0), rows.first().value(1)};
}

QString Rooms::addressOfCode(const QString& code) {
  return db_.value(QStringLiteral("select fip from zy_room where fh=?"), {code});
}

QStringList Rooms::terminalAddresses() {
  QStringList out;
  for (const Row& r : db_.rows(QStringLiteral("select distinct fip from zy_room"))) out << r.value(0);
  return out;
}

QList<RoomLight> Rooms::lights() {
  QList<RoomLight> out;
  for (const Row& r : db_.rows(QStringLiteral("select fh,fstate,ffzstate,fip from zy_room ")))
    out.append({r.value(0), r.value(1), r.value(2), r.value(3)});
  return out;
}

}  // namespace store
