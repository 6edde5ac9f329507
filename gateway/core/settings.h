#pragma once
#include <QString>

// How long the gateway waits for a lock another program holds on the database before the
// datagram fails; short, so that the terminals queued behind it keep moving.
constexpr int kDatabaseLockWaitMs = 1500;

// Settings read once at start-up (connect.ini and zy_dm), held as text for the whole run.
struct GatewaySettings {
  // connect.ini
  QString fdate, autocj, autolp, autohb, fautoxb;
  QString zbsbtime = QStringLiteral("12:00:00"), zbxbtime = QStringLiteral("22:00:00");
  QString zbqpflag, zbbqptime = QStringLiteral("16:00:00"), zbeqptime = QStringLiteral("17:30:00");
  QString zhbsbtime = QStringLiteral("12:00:00"), zhbxbtime = QStringLiteral("22:00:00");
  QString zhbqpflag, zhbbqptime = QStringLiteral("16:00:00"), zhbeqptime = QStringLiteral("17:30:00");
  QString wbsbtime = QStringLiteral("12:00:00"), wbxbtime = QStringLiteral("23:59:59");
  QString wbqpflag, wbbqptime = QStringLiteral("16:00:00"), wbeqptime = QStringLiteral("19:00:00");
  QString gdbsbtime = QStringLiteral("12:00:00"), gdbxbtime = QStringLiteral("23:59:59");
  QString fdshb = QStringLiteral("0"), fdatelong, ftqxd = QStringLiteral("0");
  QString fcz1 = QStringLiteral("1"), fcz2 = QStringLiteral("1"), fmp = QStringLiteral("0"), fjz = QStringLiteral("0");
  // zy_dm
  QString fczpb;  // "1" when zy_dm.fczpb is "是", else "0"
  QString fdm, flzgz, fkfsb, fhxm, fzd;
  // Head-office connection string, built only when fzd is "是"; never shown or logged.
  QString headOfficeConnectString;
  // Transport and terminals (keys of our own)
  quint16 gatewayPort = 8080;
  quint16 terminalPort = 180;
  QString blockPhone;  // datagrams holding this 11-digit number are dropped; empty drops nothing
};
