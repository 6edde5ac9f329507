#pragma once
#include <QDateTime>
#include <QString>

namespace store {

class Db;

// A row of zy_lzqq: a room's request for technicians by rotation, queued for the front desk.
struct RotationRequest {
  QString room;      // froomname
  QString bill;      // fxfdid
  QString itemId;    // fspid
  QString itemName;  // fspname
  QString females;   // fnvjs
  QString males;     // fnanjs
  QDateTime at;      // fdatetime
  QString user;      // fuser
};

// zy_lzqq: queued rotation requests, "未确定" until the front desk has sent every technician.
class RotationRequests {
 public:
  explicit RotationRequests(Db& db) : db_(db) {}

  void add(const RotationRequest& r);
  // Technicians of the sex still owed to open requests for items of the type, as a decimal text
  // ("0" when none); a request the front desk has not touched yet owes all it asked for.
  QString owed(const QString& sex, const QString& itemType);

 private:
  Db& db_;
};

// zy_lzqqyy: what the front desk's voice announces about rotation ("未播放" until played).
class RotationAnnouncements {
 public:
  explicit RotationAnnouncements(Db& db) : db_(db) {}

  void add(const QString& text, const QDateTime& at);

 private:
  Db& db_;
};

}  // namespace store
