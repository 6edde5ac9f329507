#pragma once
#include <QDateTime>
#include <QString>

#include "store/vocabulary/line_items.h"

class Db;

// One row of zy_xfclient as the gateway writes it. Every text field left empty goes in as the
// empty text; an unset date-time stays null (SQL Server would turn '' into 1900-01-01).
struct LineItem {
  QString bill;          // fxfdid
  QString room;          // froomname
  QString employeeId;    // fygid; empty while a rotation demand waits for a technician
  QString employeeName;  // fygname
  QString itemId;        // fspid
  QString itemName;      // fspname
  QString price;         // fjg
  QString count = QStringLiteral("1");  // fcount: one unit unless the line says otherwise
  QString amount;        // fxfje
  QString total;         // ftotal
  QString orderKind;     // fld (order_kind::)
  QString serviceState;  // fsdstate (service_state::)
  QString sex;           // fsex
  QDateTime orderedAt;   // fddtime
  QDateTime startAt;     // fdatetime
  QDateTime endAt;       // fedatetime
  QString bookedBy;      // fxdid: user id who booked the line
  QString orderedBy;     // ftxygid: employee who ordered it
  QString state = line_state::kNormalCharge;  // fstate
  QString note;          // fnote
  QString dispatchNote;  // fxfnote
};

// The one writer of line items. Every line starts with its three reminder marks (fcz, fcz1, fcz2)
// at "否", so the reminders of a service the gateway started fire like those of the front desk's.
void insertLineItem(Db& db, const LineItem& item);
