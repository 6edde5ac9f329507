#pragma once
#include <QList>
#include <QString>

#include "gateway/core/board_rule.h"

class Db;

// The view that lists the board: Vzy_jsld or Vzy_jsldcount (the latter also for Board::None,
// where the shortage check of queued rotation counts technicians).
QString boardView(Board board);

// One technician as the board pick returns it.
struct BoardPick {
  QString id;     // fygid
  QString name;   // fygname
  QString state;  // fstate as the board showed it
};

// Up to n idle technicians of the sex who can serve the item, none excluded for the room (zy_hjs)
// and never `except` (the technician a change replaces), in board order; each technician once,
// however many times his skill is listed. Throws std::runtime_error for Board::None.
QList<BoardPick> pickFromBoard(Db& db, Board board, const QString& room, const QString& item, const QString& sex, int n,
                               const QString& except = {});

// The pick, each technician claimed ("占用") as he is taken, inside the caller's unit. One another
// writer took after the pick is passed over and the board read again; fewer than n come back when
// the board has no more.
QList<BoardPick> takeFromBoard(Db& db, Board board, const QString& room, const QString& item, const QString& sex, int n,
                               const QString& except = {});

// Moves the technician to the back of the big board: flztime keeps the old fsdtime, fsdtime becomes
// the server time plus offsetSeconds. One statement, so both change together or neither does.
void rotationStep(Db& db, const QString& technician, int offsetSeconds);
