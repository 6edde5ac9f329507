#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

#include "gateway/rotation/board.h"

// How long the gateway waits for a lock another program holds on the database before the
// datagram fails; short, so that the terminals queued behind it keep moving.
constexpr int kDatabaseLockWaitMs = 1500;

// Settings read once at start-up (connect.ini and zy_dm) and kept for the whole run; loadSettings
// turns the text into these values. Switches in the file are on only when they read "1".
struct GatewaySettings {
  // connect.ini: switches
  bool startCollection = false;   // autocj: open the terminal port at start-up
  bool assignWhenShort = false;   // autolp: the scheduler gives waiting rotation demands a technician
  bool dailySwap = false;         // autohb: swap early and late shifts once a day
  bool periodicSwap = false;      // fdshb: swap early and late shifts every swapDays days
  bool autoOffDuty = false;       // fautoxb: idle technicians go off duty after their shift ends
  bool remindBeforeEnd = true;    // fcz1: remind five minutes before a service ends
  bool remindAtEnd = true;        // fcz2: remind when a service's end time is reached
  bool roomLights = false;        // fmp: send room-state light commands
  bool addClockInRoom = false;    // fjz: a technician may add clock from the room; off only when "0"
  // connect.ini: swap date and numbers
  QDate swapDate;                 // fdate: date of the last daily swap or of the next periodic one
  std::optional<int> swapDays;    // fdatelong: days between periodic swaps; none when empty
  // None when the file holds no whole number: clock-out then fails, as it always has, until fixed.
  std::optional<int> earlyClockOutMinutes = 0;  // ftqxd: minutes a technician may clock out early
  // connect.ini: shift times; the start times are only shown and saved by the settings dialog
  QTime earlyStart{12, 0};         // zbsbtime: early shift (早班) start
  QTime earlyEnd{22, 0};           // zbxbtime: early shift end, for automatic off duty
  bool earlyCircle = false;        // zbqpflag: early shift circle window on
  QTime earlyCircleFrom{16, 0};    // zbbqptime: early circle window begin
  QTime earlyCircleTo{17, 30};     // zbeqptime: early circle window end (closes a quarter hour before)
  QTime middleStart{12, 0};        // zhbsbtime: middle shift (中班) start
  QTime middleEnd{22, 0};          // zhbxbtime: middle shift end
  bool middleCircle = false;       // zhbqpflag: middle shift circle window on
  QTime middleCircleFrom{16, 0};   // zhbbqptime: middle circle window begin
  QTime middleCircleTo{17, 30};    // zhbeqptime: middle circle window end
  QTime lateStart{12, 0};          // wbsbtime: late shift (晚班) start
  QTime lateEnd{23, 59, 59};       // wbxbtime: late shift end
  bool lateCircle = false;         // wbqpflag: late shift circle window on
  QTime lateCircleFrom{16, 0};     // wbbqptime: late circle window begin
  QTime lateCircleTo{19, 0};       // wbeqptime: late circle window end
  QTime fixedStart{12, 0};         // gdbsbtime: fixed shift (固定班) start
  QTime fixedEnd{23, 59, 59};      // gdbxbtime: fixed shift end; the fixed shift has no circle window
  // zy_dm
  bool rankByShift = false;        // fczpb "是": re-rank the boards by shift after a swap
  QString storeCode;               // fdm: this store's code
  Board board = Board::None;       // flzgz: rotation rule "大轮牌" or "定位牌"; None for any other word
  bool announceOpenings = false;   // fkfsb "是": announce room openings to the service desk
  bool noCheaperItem = false;      // fhxm "是": a line's item may not be changed for a cheaper one
  bool headOfficeMembers = false;  // fzd "是": member data may be looked up in the head-office database
  // Head-office connection string, built only when headOfficeMembers; never shown or logged.
  QString headOfficeConnectString;
  // Transport and terminals (keys of our own)
  quint16 gatewayPort = 8080;   // gatewayport
  quint16 terminalPort = 180;   // terminalport
  QString blockPhone;  // blockphone: datagrams holding this 11-digit number are dropped; empty drops nothing
  // Values of connect.ini that did not read, one sentence each for the operator.
  QStringList problems;
};
