#pragma once
#include <QDateTime>
#include <QString>

class Db;

// A row of zy_jsyy: the announcement that calls a technician to a room, "未确定" until the
// technician clocks in there.
struct TechnicianCall {
  QString room;        // froomname
  QString technician;  // fygid
  QString name;        // fygname
  QString item;        // fspname
  QString text;        // ftext
  QDateTime at;        // fdatetime, local clock
  bool markNotPlayed = false;  // fpfstate "未播放" (the scheduler's calls); left null otherwise
};

void writeTechnicianCall(Db& db, const TechnicianCall& call);
