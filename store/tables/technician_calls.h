#pragma once
#include <QDateTime>
#include <QString>

namespace store {

class Db;

// A row of zy_jsyy: the announcement that calls a technician to a room, "未确定" until the
// technician clocks in there.
struct TechnicianCall {
  QString room;                // froomname
  QString technician;          // fygid
  QString name;                // fygname
  QString item;                // fspname
  QString text;                // ftext
  QDateTime at;                // fdatetime, local clock
  bool markNotPlayed = false;  // fpfstate "未播放" (the scheduler's calls); left null otherwise
};

// zy_jsyy: the calls the front desk announces, technicians to rooms and rooms' item requests.
class TechnicianCalls {
 public:
  explicit TechnicianCalls(Db& db) : db_(db) {}

  // An open call of a technician.
  void add(const TechnicianCall& call);
  // An open call for whoever serves an item, naming no technician (fygid '', no fygname, fpfstate null).
  void addItemCall(const QString& room, const QString& item, const QString& text, const QDateTime& at);
  // The room's calls of the technician become "已确定".
  void confirm(const QString& room, const QString& technician);
  // The room's calls whose text matches the LIKE pattern (backslash escapes) become "已确定".
  void confirmMatching(const QString& room, const QString& likePattern);
  // The technician's calls to the room go.
  void dropOfTechnicianInRoom(const QString& technician, const QString& room);

 private:
  Db& db_;
};

}  // namespace store
