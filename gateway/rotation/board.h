#pragma once
#include <QList>
#include <QString>

#include "gateway/core/board_rule.h"
#include "store/tables/technicians.h"

namespace store {
class Db;
}  // namespace store

namespace gateway {

// The view that lists the board (the fixed-position one also for Board::None, where the shortage
// check of queued rotation counts technicians).
store::BoardView boardView(Board board);

// One technician as the board pick returns it.
using BoardPick = store::BoardEntry;

// Up to n idle technicians of the sex who can serve the item, none excluded for the room (zy_hjs)
// and never `except` (the technician a change replaces), in board order; each technician once,
// however many times his skill is listed. Throws std::runtime_error for Board::None.
QList<BoardPick> pickFromBoard(store::Db& db, Board board, const QString& room, const QString& item, const QString& sex,
                               int n, const QString& except = {});

// The pick, each technician claimed ("占用") as he is taken, his board place set as `place` says,
// inside the caller's unit. One another
// writer took after the pick is passed over and the board read again; fewer than n come back when
// the board has no more.
QList<BoardPick> takeFromBoard(store::Db& db, Board board, const QString& room, const QString& item, const QString& sex,
                               int n, const QString& except = {}, store::BoardPlace place = store::BoardPlace::Kept);

}  // namespace gateway
