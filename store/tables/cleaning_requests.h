#pragma once
#include <QDateTime>
#include <QString>

namespace store {

class Db;

// A request to clean a room as the gateway writes it (zy_cleanyy).
struct CleaningRequest {
  QString room;           // froomname
  QString requestedBy;    // fsygid
  QString requesterName;  // fsygname
  QDateTime requestedAt;  // fbdatetime
  QString text;           // ftext
  QString state;          // fstate (announcement_state::)
  QString playState;      // fpfstate (play_state::)
};

// The cleaning requests of the rooms (zy_cleanyy).
class CleaningRequests {
 public:
  explicit CleaningRequests(Db& db) : db_(db) {}

  // The cleaner's fields stay empty until someone takes the request.
  void request(const CleaningRequest& r);
  // The room's requests in `from` go to `to`, taken by the cleaner at `at`.
  void complete(const QString& room, const QString& from, const QString& to, const QString& cleaner,
                const QString& cleanerName, const QDateTime& at);
  // A room on the floor with a request in `state`; "" when none.
  QString roomOnFloorInState(const QString& floor, const QString& state);

 private:
  Db& db_;
};

}  // namespace store
