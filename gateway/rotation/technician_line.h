#pragma once
#include <QDateTime>
#include <QString>

class Db;

// A line item that sends a technician to a room (or waits for one: technician and name empty),
// as the rotation request and the dispatch write it.
struct TechnicianLine {
  QString bill;        // fxfdid
  QString technician;  // fygid, "" while waiting
  QString name;        // fygname
  QString room;        // froomname
  QString itemCode;    // fspid
  QString item;        // fspname
  QString price;       // fjg, fxfje and ftotal
  QString order;       // fld
  QString sex;         // fsex
  QDateTime orderedAt; // fddtime, local clock
  QString user;        // fxdid and ftxygid
};

// The one place the rotation subsystem inserts zy_xfclient rows: "等待上点", "正常消费", empty fxfnote.
void writeTechnicianLine(Db& db, const TechnicianLine& line);
