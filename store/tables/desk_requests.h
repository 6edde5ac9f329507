#pragma once
#include <QDateTime>
#include <QString>

namespace store {

class Db;

// A row of zy_jshuiyy as the gateway writes it.
struct DeskRequest {
  QString room{};       // froomname
  QString sender{};     // fsender (request() only)
  QString what{};       // fshuiname: the item, or a request word (desk_request::…)
  QString count{};      // fcount
  QString orderedBy{};  // fxdid (goodsOrder() only)
  QString text{};       // ftext
  QDateTime at{};       // fdatetime
};

// zy_jshuiyy: what the service desk is asked to do for a room, "未确定" until someone did it.
class DeskRequests {
 public:
  explicit DeskRequests(Db& db) : db_(db) {}

  // An open request naming no sender (fsender null): an opening, a room change.
  void announce(const DeskRequest& r);
  // An open request from a sender (a seat, a card).
  void request(const DeskRequest& r);
  // An open goods order, open for printing too (fprint).
  void goodsOrder(const DeskRequest& r);

  // True when an open request of the room for `what` is within one minute boundary of the server time.
  bool openWithinAMinute(const QString& room, const QString& what);
  // The text of an open request of any room, in the database's order; "" when none.
  QString anyOpenText();
  // The room's open requests become "已确定", done by `by` at `at`.
  void confirmOpen(const QString& room, const QString& by, const QDateTime& at);
  // The same, for the room's open requests of one item.
  void confirmOpenOf(const QString& room, const QString& what, const QString& by, const QDateTime& at);
  // The room's open goods orders (the rows goodsOrder writes) of one item become "已确定".
  void confirmOpenGoodsOrdersOf(const QString& room, const QString& what);

 private:
  Db& db_;
};

}  // namespace store
