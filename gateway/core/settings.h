#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

#include "gateway/core/board_rule.h"
#include "store/setting_table.h"

namespace gateway {

// How long the gateway waits for a lock another program holds on the database before the
// datagram fails; short, so that the terminals queued behind it keep moving.
constexpr int kDatabaseLockWaitMs = 1500;

// Settings read once at start-up (connect.ini and zy_dm) and kept for the whole run; loadSettings
// turns the text into these values. The initial values are the defaults of a missing key; the keys
// behind the fields are in kGatewaySettingTable below.
struct GatewaySettings {
  // connect.ini: switches
  bool startCollection = false;
  bool assignWhenShort = false;
  bool dailySwap = false;
  bool periodicSwap = false;
  bool autoOffDuty = false;
  bool remindBeforeEnd = true;
  bool remindAtEnd = true;
  bool roomLights = false;
  bool addClockInRoom = false;
  // connect.ini: swap date and numbers
  QDate swapDate;
  std::optional<int> swapDays;
  // None when the file holds no whole number: clock-out then fails, as it always has, until fixed.
  std::optional<int> earlyClockOutMinutes = 0;
  // connect.ini: shift times; the start times are only shown and saved by the settings dialog
  QTime earlyStart{12, 0};
  QTime earlyEnd{22, 0};
  bool earlyCircle = false;
  QTime earlyCircleFrom{16, 0};
  QTime earlyCircleTo{17, 30};  // the window closes a quarter hour before
  QTime middleStart{12, 0};
  QTime middleEnd{22, 0};
  bool middleCircle = false;
  QTime middleCircleFrom{16, 0};
  QTime middleCircleTo{17, 30};
  QTime lateStart{12, 0};
  QTime lateEnd{23, 59, 59};
  bool lateCircle = false;
  QTime lateCircleFrom{16, 0};
  QTime lateCircleTo{19, 0};
  QTime fixedStart{12, 0};
  QTime fixedEnd{23, 59, 59};  // the fixed shift has no circle window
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
  quint16 gatewayPort = 8080;
  quint16 terminalPort = 180;
  QString blockPhone;
  // Values of connect.ini that did not read, one sentence each for the operator.
  QStringList problems;
};

// Roomlink's keys of connect.ini, in the order the start-up reads them. The dialog place is the
// order "数据采集-自动圈牌设置" writes them in: its flags, the swap days and date, the minutes, then
// the times shift by shift.
using GatewaySetting = store::Setting<GatewaySettings>;
using store::SettingKind;
inline constexpr GatewaySetting kGatewaySettingTable[] = {
    {"fdate", &GatewaySettings::swapDate, store::SettingKind::Date,
     "date of the last daily swap, or of the next periodic swap (the shift check writes it too)", 15},
    {"autocj", &GatewaySettings::startCollection, store::SettingKind::Flag,
     "\"1\" starts collection (the UDP port) at start-up; otherwise press \"开始采集\"", 1},
    {"autolp", &GatewaySettings::assignWhenShort, store::SettingKind::Flag,
     "\"1\" assigns a free technician automatically to a room that waits for one", 2},
    {"autohb", &GatewaySettings::dailySwap, store::SettingKind::Flag,
     "\"1\" swaps the early and late shifts every day (at 02:00)", 3},
    {"fautoxb", &GatewaySettings::autoOffDuty, store::SettingKind::Flag,
     "\"1\" sends technicians off duty automatically after their shift", 9},
    {"zbsbtime", &GatewaySettings::earlyStart, store::SettingKind::Time,
     "early shift (早班) start; shown and saved only", 17},
    {"zbxbtime", &GatewaySettings::earlyEnd, store::SettingKind::Time, "early shift end; drives the automatic off duty",
     18},
    {"zbqpflag", &GatewaySettings::earlyCircle, store::SettingKind::Flag,
     "\"1\" switches the early shift's circle window (圈牌) on", 11},
    {"zbbqptime", &GatewaySettings::earlyCircleFrom, store::SettingKind::Time, "early shift circle window begin", 19},
    {"zbeqptime", &GatewaySettings::earlyCircleTo, store::SettingKind::Time, "early shift circle window end", 20},
    {"zhbsbtime", &GatewaySettings::middleStart, store::SettingKind::Time,
     "middle shift (中班) start; shown and saved only", 21},
    {"zhbxbtime", &GatewaySettings::middleEnd, store::SettingKind::Time,
     "middle shift end; drives the automatic off duty", 22},
    {"zhbqpflag", &GatewaySettings::middleCircle, store::SettingKind::Flag,
     "\"1\" switches the middle shift's circle window on", 12},
    {"zhbbqptime", &GatewaySettings::middleCircleFrom, store::SettingKind::Time, "middle shift circle window begin",
     23},
    {"zhbeqptime", &GatewaySettings::middleCircleTo, store::SettingKind::Time, "middle shift circle window end", 24},
    {"wbsbtime", &GatewaySettings::lateStart, store::SettingKind::Time, "late shift (晚班) start; shown and saved only",
     25},
    {"wbxbtime", &GatewaySettings::lateEnd, store::SettingKind::Time, "late shift end; drives the automatic off duty",
     26},
    {"wbqpflag", &GatewaySettings::lateCircle, store::SettingKind::Flag,
     "\"1\" switches the late shift's circle window on", 13},
    {"wbbqptime", &GatewaySettings::lateCircleFrom, store::SettingKind::Time, "late shift circle window begin", 27},
    {"wbeqptime", &GatewaySettings::lateCircleTo, store::SettingKind::Time, "late shift circle window end", 28},
    {"gdbsbtime", &GatewaySettings::fixedStart, store::SettingKind::Time,
     "fixed shift (固定班) start; shown and saved only", 29},
    {"gdbxbtime", &GatewaySettings::fixedEnd, store::SettingKind::Time,
     "fixed shift end; drives the automatic off duty", 30},
    {"fdshb", &GatewaySettings::periodicSwap, store::SettingKind::Flag,
     "\"1\" swaps the early and late shifts every fdatelong days", 4},
    {"fdatelong", &GatewaySettings::swapDays, store::SettingKind::Number,
     "days between two periodic swaps (a whole number)", 14},
    {"ftqxd", &GatewaySettings::earlyClockOutMinutes, store::SettingKind::RequiredNumber,
     "minutes by which a technician may clock out before the planned end (a whole number)", 16},
    // Shown from zy_dm.fczpb at start-up; the shift check reads the key.
    {"fczpb", &GatewaySettings::rankByShift, store::SettingKind::Flag,
     "\"1\" re-ranks the rotation boards by shift after a swap", 10, false},
    {"fcz1", &GatewaySettings::remindBeforeEnd, store::SettingKind::Flag,
     "\"1\" reminds a room five minutes before a service ends", 5},
    {"fcz2", &GatewaySettings::remindAtEnd, store::SettingKind::Flag,
     "\"1\" reminds a room when a service's end time is reached", 6},
    {"fmp", &GatewaySettings::roomLights, store::SettingKind::Flag,
     "\"1\" sends the room-state light commands to the terminals", 7},
    {"fjz", &GatewaySettings::addClockInRoom, store::SettingKind::FlagUnlessOff,
     "anything but \"0\" lets a technician add clock at the room terminal", 8},
    {"gatewayport", &GatewaySettings::gatewayPort, store::SettingKind::Port,
     "UDP port Roomlink listens on for the room terminals (below 1024 needs CAP_NET_BIND_SERVICE in the unit)"},
    {"terminalport", &GatewaySettings::terminalPort, store::SettingKind::Port,
     "UDP port the room terminals listen on (replies and device commands go there)"},
    {"blockphone", &GatewaySettings::blockPhone, store::SettingKind::Phone,
     "11-digit number whose datagrams Roomlink drops; empty drops nothing"},
};

}  // namespace gateway
