/*
 * Reads idle technicians off a rotation board and, for takeFromBoard, claims them one by one. The
 * pick reserves nobody: another writer may take a technician before his claim, which is why
 * takeFromBoard picks again after a lost claim.
 */
#include "gateway/rotation/board.h"

#include <stdexcept>

#include "gateway/rotation/claim.h"
#include "store/vocabulary/technicians.h"

namespace gateway {

store::BoardView boardView(Board board) {
  return board == Board::Big ? store::BoardView::Big : store::BoardView::FixedPosition;
}

QList<BoardPick> pickFromBoard(store::Db& db, Board board, const QString& room, const QString& item, const QString& sex,
                               int n, const QString& except) {
  if (board == Board::None) throw std::runtime_error("no rotation board: zy_dm.flzgz is neither 大轮牌 nor 定位牌");
  if (n <= 0) return {};
  const QList<BoardPick> picks =
      store::Technicians(db).onBoard(boardView(board), store::employee_state::kIdle, room, item, sex, n, except);
  // Runs only when someone was picked, since an empty pick leaves nothing to claim.
  if (!picks.isEmpty()) beforeClaim();
  return picks;
}

QList<BoardPick> takeFromBoard(store::Db& db, Board board, const QString& room, const QString& item, const QString& sex,
                               int n, const QString& except, store::BoardPlace place) {
  QList<BoardPick> taken;
  // A round takes everyone it picked unless the board changed under it; a few rounds settle it.
  for (int round = 0; round < 3 && taken.size() < n; ++round) {
    bool lost = false;
    // Each round asks only for the shortfall: with n = 3 and one of three claims lost, the next
    // round picks 1.
    for (const BoardPick& t : pickFromBoard(db, board, room, item, sex, n - int(taken.size()), except)) {
      if (store::Technicians(db).claim(t.id, store::employee_state::kIdle, place))
        taken.append(t);
      else
        lost = true;
    }
    // No lost claim means the board gave all it had, even if fewer than n.
    if (!lost) break;
  }
  return taken;
}

}  // namespace gateway
