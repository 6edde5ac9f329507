#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace store {

class Db;

// One row of zy_yg (employees). Each read fills the columns it names; the rest stay empty.
struct Technician {
  QString id{};          // fygid
  QString name{};        // fygname
  QString sex{};         // fxb
  QString state{};       // fstate
  QString reservedBy{};  // fyy: who reserved him
  QString shift{};       // fbc
  QString label{};       // fzw
};

// One technician as a board lists him.
struct BoardEntry {
  QString id;     // fygid
  QString name;   // fygname
  QString state;  // fstate as the board showed it
};

// The board views: Vzy_jsld (the big board, longest waiting first) and Vzy_jsldcount (the
// fixed-position board, fewest turns flzs first, then position fxh).
enum class BoardView { Big, FixedPosition };

// What a claim does to the technician's place on the big board besides taking him.
enum class BoardPlace {
  Kept,       // nothing
  Last,       // fsdtime = the server time: to the back of the board
  SteppedOn,  // flztime keeps the old fsdtime, fsdtime = the server time (the scheduler's rotation step)
};

// Idle technicians of a seat label and sex, as the free-technician query counts them.
struct LabelCount {
  QString label;  // fzw
  QString sex;    // fxb; empty where the count is by label only
  QString count;
};

// A technician's ranking figures on the fixed-position board, as texts (the front desk may leave them empty).
struct Ranking {
  QString rowId;       // fid
  QString id;          // fygid
  QString sex;         // fxb
  QString label;       // fzw
  QString turns;       // flzcount: rotation turns today (jslzcount counts them)
  QString adjustment;  // fjl
  QString position;    // fxh
};

// zy_yg: the employees, technicians above all, and the rotation boards over them.
class Technicians {
 public:
  explicit Technicians(Db& db) : db_(db) {}

  // fygid of an employee card; with a department, only an employee of it. "" when unknown.
  QString idOfCard(const QString& card, const QString& department = {});
  // id, name and sex of the employee holding the card.
  std::optional<Technician> ofCard(const QString& card);
  // fygname of an employee number; "" when unknown.
  QString nameOf(const QString& id);
  // name, sex, state and reservedBy of an employee number.
  std::optional<Technician> find(const QString& id);
  // state, shift and label of a technician (department 技师).
  std::optional<Technician> findTechnician(const QString& id);
  // fbc of a technician; "" when unknown.
  QString shiftOfTechnician(const QString& id);

  // Takes a technician: fstate becomes "占用" only while it still reads `from`; true when his row
  // changed. A read followed by a plain write would let two writers (the front desk, a second
  // datagram under SQL Server's read-committed isolation) give one technician two rooms.
  bool claim(const QString& id, const QString& from, BoardPlace place = BoardPlace::Kept);
  // Sets the state whatever it was (a confirmed dispatch).
  void setState(const QString& id, const QString& state);
  // Sets a busy technician idle, unless one of his lines anywhere (zy_xfclient) is still in
  // service or waiting: giving up one room must not free a technician who serves in another.
  void releaseUnlessServing(const QString& id);

  // Up to n technicians of the board in its order who can serve the item, of the sex, in `state`,
  // never `except`, none excluded for the room (zy_hjs); each once, however often his skill is listed.
  QList<BoardEntry> onBoard(BoardView view, const QString& state, const QString& room, const QString& item,
                            const QString& sex, int n, const QString& except);
  // How many rows the board lists for the item and sex, whatever their state.
  qint64 countOnBoard(BoardView view, const QString& item, const QString& sex);
  // The big board's step: flztime keeps the old fsdtime, fsdtime becomes the server time plus
  // offsetSeconds. One statement, so both change together or neither does.
  void stepOnBoard(const QString& id, int offsetSeconds);
  // fsdtime = flztime: the place before the last step comes back.
  void restoreBoardPlace(const QString& id);

  // Counts each technician's rotation turns of the day into flzcount (procedure jslzcount).
  void countRotationTurns();
  // Up to n idle technicians, longest waiting (fsdtime) first: id, sex and label.
  QList<Technician> idleByWaitingTime(int n);
  // Every idle technician with his ranking figures, in the database's order.
  QList<Ranking> idleRankings();
  // Idle technicians counted by label and sex, by label.
  QList<LabelCount> idleCountsByLabelAndSex();
  // Minutes to the end of the `n` earliest-ending services in `serving` of the sex whose technicians
  // can serve the item, have nothing in `waiting`, are in `department` and not in one of the two
  // excluded states; in order of their ends.
  QStringList minutesToEndsOfFreeingTechnicians(int n, const QString& itemName, const QString& sex,
                                                const QString& serving, const QString& waiting,
                                                const QString& department, const QString& excluded1,
                                                const QString& excluded2);
  // Technicians of the sex who can serve the item, are not away (leave, off duty, reserved,
  // circled) and have no line waiting for them.
  qint64 countFreeWithSkill(const QString& itemName, const QString& sex);
  // Off-duty technicians counted by label.
  QList<LabelCount> offDutyCountsByLabel();

  // Every employee's duty flag fdb.
  void setDutyOfAll(const QString& duty);
  // Technicians of the shift on duty whose state is `from` get `to`.
  void setStateOfShiftOnDuty(const QString& shift, const QString& from, const QString& to);
  // Every employee of shift `from` moves to shift `to`.
  void moveShift(const QString& from, const QString& to);
  // Puts every employee of the shift on the swap list zy_jspb (fygid, fygname, fbc as fpb).
  void listShiftForSwap(const QString& shift);
  // Every employee on the swap list (zy_jspb) gets the shift.
  void setShiftOfSwapList(const QString& shift);
  // Every employee's fjl becomes 0.
  void resetAdjustments();
  // The latest fsdtime of the shift's technicians; "" when none has one.
  QString latestBoardTimeOfShift(const QString& shift);
  // fid of the shift's technicians in fsdtime order.
  QStringList rowsOfShiftByBoardTime(const QString& shift);
  void setBoardTime(const QString& rowId, const QDateTime& at);
  // Ranking figures (rowId, turns, adjustment, position) of the shift's technicians, or of all
  // technicians for an empty shift, in fid order.
  QList<Ranking> rankingsOfShift(const QString& shift);
  void setPosition(const QString& rowId, const QString& position);

 private:
  Db& db_;
};

}  // namespace store
