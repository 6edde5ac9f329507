#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "store/vocabulary/line_items.h"

namespace store {

class Db;
class Dialect;

// One row of zy_xfclient as the gateway writes it. Every text field left empty goes in as the
// empty text; an unset date-time stays null (SQL Server would turn '' into 1900-01-01).
struct LineItem {
  QString bill;                               // fxfdid
  QString room;                               // froomname
  QString employeeId;                         // fygid; empty while a rotation demand waits for a technician
  QString employeeName;                       // fygname
  QString itemId;                             // fspid
  QString itemName;                           // fspname
  QString price;                              // fjg
  QString count = QStringLiteral("1");        // fcount: one unit unless the line says otherwise
  QString amount;                             // fxfje
  QString total;                              // ftotal
  QString orderKind;                          // fld (order_kind::)
  QString serviceState;                       // fsdstate (service_state::)
  QString sex;                                // fsex
  QDateTime orderedAt;                        // fddtime
  QDateTime startAt;                          // fdatetime
  QDateTime endAt;                            // fedatetime
  QString bookedBy;                           // fxdid: user id who booked the line
  QString orderedBy;                          // ftxygid: employee who ordered it
  QString state = line_state::kNormalCharge;  // fstate
  QString note;                               // fnote
  QString dispatchNote;                       // fxfnote
};

// Rows read back as the database holds them: date-times as "yyyy-MM-dd HH:mm:ss" texts, "" for null,
// so each command keeps its own rule for a value that is not what it expects.

// A technician's latest service line on a bill (the head of an added clock).
struct HeadLine {
  QString id;            // fid
  QString itemId;        // fspid
  QString serviceState;  // fsdstate
  QString endAt;         // fedatetime
};

// A technician's service line on a bill in a given state (the one clock-in starts, the one clock-out ends).
struct ServiceLine {
  QString itemId;  // fspid
  QString endAt;   // fedatetime
};

// What keeps a room from being cleaned: a service under way on a bill still open or still linked to
// the room, an open bill of the room, a line waiting to start on an open bill.
struct CleaningBlockers {
  bool serving = false, openBill = false, waiting = false;
};

// What clock-in and clock-out need of a technician's service lines on a bill and room, read at once.
struct ServiceLines {
  bool any = false;
  QString firstState;                  // fsdstate of the first line (by fid); "" when none
  std::optional<ServiceLine> firstIn;  // the earliest ordered line in the state asked for
};

// A technician's line on a bill that is not finished yet (an item change).
struct UnfinishedLine {
  QString id;            // fid
  QString itemName;      // fspname
  QString employeeName;  // fygname
  QString orderKind;     // fld
  QString price;         // fjg
  QString orderedAt;     // fddtime
  QString count;         // fcount
  QString startAt;       // fdatetime
};

// Where a technician goes next: his earliest waiting line in another room.
struct WaitingLine {
  QString room;       // froomname
  QString orderKind;  // fld
  QString itemName;   // fspname
};

// A service in progress and the minutes to its planned end on the server's clock.
struct ServiceInProgress {
  QString room;         // froomname
  QString minutesLeft;  // minutes from now to fedatetime
};

// Rotation demands still without a technician, by item and sex.
struct Shortfall {
  QString itemName;  // fspname
  QString sex;       // fsex
  QString count;
};

// A service in progress whose technician has nothing waiting.
struct EndingService {
  QString technician;  // fygid
  QString endAt;       // fedatetime
  QString minutesLeft;
  QString sex;  // fsex
};

// A rotation line waiting for the scheduler to pick a technician.
struct UnassignedDemand {
  QString id;        // fid
  QString room;      // froomname
  QString sex;       // fsex
  QString itemName;  // fspname
};

// A line whose reminder of one kind is due.
struct DueLine {
  QString id;          // fid
  QString technician;  // fygid
  QString room;        // froomname
};

// Which reminder: the minutes counted from now to the planned end (else from the end to now), the
// comparison they must pass (such as "<=5") and the mark column that is "否" until it went out.
struct ReminderKind {
  bool fromNowToEnd;
  const char* comparison;
  const char* flagColumn;  // fcz, fcz1 or fcz2
};

// The line items of the bills: zy_xfclient, and its history twin zy_xfclienthis for what has gone there.
class LineItems {
 public:
  explicit LineItems(Db& db) : db_(db) {}

  // The one writer of line items. Every line starts with its three reminder marks (fcz, fcz1, fcz2)
  // at "否", so the reminders of a service the gateway started fire like those of the front desk's.
  void insert(const LineItem& item);

  // ftotal of every line of the bill.
  QStringList totalsOfBill(const QString& bill);
  // Service lines (neither tips nor add-on items) of the bill, the room and the technician, started
  // ones latest first, then unstarted ones.
  std::optional<HeadLine> latestServiceLineOf(const QString& bill, const QString& room, const QString& technician);
  // The technician's most recently ordered line in `state` outside the room; "" when none.
  QString latestRoomInStateElsewhere(const QString& technician, const QString& state, const QString& room);
  // The technician's earliest ordered line in `state` anywhere; "" when none.
  QString earliestRoomInState(const QString& technician, const QString& state);
  // The same, among lines that have an order time.
  QString earliestOrderedRoomInState(const QString& technician, const QString& state);
  // The room of a line of the technician in `state` (any one); "" when none.
  QString roomInState(const QString& technician, const QString& state);
  // The same, outside `room`.
  QString roomInStateElsewhere(const QString& technician, const QString& state, const QString& room);
  // Lines of the technician in `state`.
  QString countInState(const QString& technician, const QString& state);
  void setServiceState(const QString& lineId, const QString& state);

  // fspid of the technician's rotation line on the bill that is not in `finished`; "" when none.
  QString unfinishedRotationItem(const QString& technician, const QString& bill, const QString& finished);
  // Deletes the technician's lines of the bill and room whose state is not `finished` (null counts as not).
  void dropUnfinished(const QString& room, const QString& bill, const QString& technician, const QString& finished);
  void moveBillToRoom(const QString& bill, const QString& room);
  std::optional<UnfinishedLine> unfinishedLineOf(const QString& bill, const QString& room, const QString& technician,
                                                 const QString& finished);
  // Gives the line another item; a valid `endAt` also moves its planned end.
  void changeItem(const QString& lineId, const QString& itemId, const QString& itemName, const QString& price,
                  const QString& amount, const QDateTime& endAt);

  bool hasLine(const QString& bill, const QString& room, const QString& technician);
  // Clock-in and clock-out see the technician's service lines only: a tip (fspid "0") or an add-on
  // item (zy_sp.ffjfw "是") booked on the bill is no service to start or end.
  // The technician's service lines on the bill and room, in one statement: whether there is one,
  // the state of the first and the earliest ordered (fddtime, fid) one in `state`.
  ServiceLines serviceLinesOf(const QString& bill, const QString& room, const QString& technician,
                              const QString& state);
  // What keeps the room from being cleaned, in one statement.
  CleaningBlockers cleaningBlockersOf(const QString& room);
  // Service lines of the technician on the bill and room in `from` go to `to` with the given start and end.
  void startService(const QString& bill, const QString& room, const QString& technician, const QString& from,
                    const QString& to, const QDateTime& startAt, const QDateTime& endAt);
  // Every service line of the technician on the bill and room goes to `state`, ended at `endAt`.
  void endService(const QString& bill, const QString& technician, const QString& room, const QString& state,
                  const QDateTime& endAt);
  std::optional<WaitingLine> earliestLineInStateElsewhere(const QString& technician, const QString& state,
                                                          const QString& room);

  QList<ServiceInProgress> servicesInState(const QString& technician, const QString& state);
  // Minutes to the planned end of the first such line ("" when it has none); nothing when there is no line.
  std::optional<QString> minutesLeftOnFirst(const QString& technician, const QString& state);
  // Rotation demands of `orderKind` without a technician, with a sex and an order time.
  QList<Shortfall> shortfalls(const QString& orderKind);
  // The ten services in `serving` ending soonest whose technician has no line in `waiting`.
  QList<EndingService> endingSoonest(const QString& serving, const QString& waiting);
  // The technician of the room's latest line in `state`, asked of the open lines, then of the history.
  QString latestTechnicianInState(const QString& room, const QString& state);

  QList<UnassignedDemand> unassignedDemands(const QString& orderKind);
  // Gives the demand its technician, ordered now on the server's clock.
  void assignDemand(const QString& lineId, const QString& technician, const QString& technicianName,
                    const QString& orderKind);

  // Lines without a technician for the sex whose item is of the item type.
  QString unassignedOfType(const QString& sex, const QString& itemType);

  QStringList roomsWithReminderDue(const ReminderKind& kind, const QString& serving, const QString& notSent);
  std::optional<DueLine> firstLineWithReminderDue(const ReminderKind& kind, const QString& room, const QString& serving,
                                                  const QString& notSent);
  void markReminded(const ReminderKind& kind, const QString& lineId, const QString& sent);

  // Customers of the finished lines ordered in [from, to]: quantity times zy_sp.fzsdw over the
  // service items whose ffjfw is `addOn`; "" when none.
  QString customersOfHistory(const QString& addOn, const QDateTime& from, const QDateTime& to);

 private:
  Db& db_;
};

}  // namespace store
