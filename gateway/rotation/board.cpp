#include "gateway/rotation/board.h"

#include <stdexcept>

#include "store/vocabulary/announcements.h"
#include "store/vocabulary/flags.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/technicians.h"
#include "gateway/rotation/claim.h"
#include "store/db.h"

QString boardView(Board board) {
  return board == Board::Big ? QStringLiteral("Vzy_jsld") : QStringLiteral("Vzy_jsldcount");
}

QList<BoardPick> pickFromBoard(Db& db, Board board, const QString& room, const QString& item, const QString& sex,
                               int n, const QString& except) {
  if (board == Board::None) throw std::runtime_error("no rotation board: zy_dm.flzgz is neither 大轮牌 nor 定位牌");
  if (n <= 0) return {};
  const Dialect& d = db.dialect();
  // "not exists" rather than "not in": a null fygid in zy_hjs must not empty the whole board. Grouped:
  // a skill listed twice would list the technician twice.
  const QString order = board == Board::Big ? QStringLiteral("fsdtime") : QStringLiteral("flzs, fxh");
  const QString sql =
      d.selectFirst(n, QStringLiteral("fygid, fygname, fstate from %1 v where fksdtype = ? and fxb = ? and fstate = ? "
                                      "and fygid <> ? "
                                      "and not exists (select 1 from zy_hjs h where h.froomname = ? and h.fygid = v.fygid) "
                                      "group by fygid, fygname, fstate, %2 order by %2")
                           .arg(boardView(board), order));
  QList<BoardPick> picks;
  for (const Row& r : db.rows(sql, {item, sex, employee_state::kIdle, except.isNull() ? kEmptyText : except, room}))
    picks.append({r.value(0), r.value(1), r.value(2)});
  if (!picks.isEmpty()) beforeClaim();
  return picks;
}

QList<BoardPick> takeFromBoard(Db& db, Board board, const QString& room, const QString& item, const QString& sex,
                               int n, const QString& except) {
  QList<BoardPick> taken;
  // A round takes everyone it picked unless the board changed under it; a few rounds settle it.
  for (int round = 0; round < 3 && taken.size() < n; ++round) {
    bool lost = false;
    for (const BoardPick& t : pickFromBoard(db, board, room, item, sex, n - int(taken.size()), except)) {
      if (claimTechnician(db, t.id, employee_state::kIdle)) taken.append(t);
      else lost = true;
    }
    if (!lost) break;
  }
  return taken;
}

void rotationStep(Db& db, const QString& technician, int offsetSeconds) {
  db.exec(QStringLiteral("update zy_yg set flztime = fsdtime, fsdtime = %1 where fygid = ?")
              .arg(db.dialect().addSeconds(db.dialect().now(), QString::number(offsetSeconds))),
          {technician});
}
