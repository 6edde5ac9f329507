/*
 * Stores checkout requests and, apart from them, a count of wrong codes for each bill. A request
 * is inserted, checked with requestMatches and then given its card and new state by chooseCard. A
 * failed match does not count itself and no limit is applied here: the caller calls countWrongCode
 * and judges wrongCodes.
 */
#include "store/tables/checkout_codes.h"

#include "store/db.h"

namespace store {

void CheckoutCodes::request(const CheckoutRequest& r) {
  db_.exec(QStringLiteral("insert into zy_zzjz (fxfdid, froomname, fhyid, fyzm, fjzstate, fuser, fjztype, fdatetime) "
                          "values (?, ?, ?, ?, ?, ?, ?, ?)"),
           {r.bill, r.room, r.cardId, r.code, r.state, r.user, r.kind, r.requestedAt});
}

void CheckoutCodes::dropRequestsInState(const QString& bill, const QString& state) {
  db_.exec(QStringLiteral("delete from zy_zzjz where fxfdid = ? and fjzstate = ?"), {bill, state});
}

bool CheckoutCodes::requestMatches(const QString& bill, const QString& code, const QString& kind,
                                   const std::optional<QString>& state) {
  QString sql = QStringLiteral("select fid from zy_zzjz where fxfdid = ? and fyzm = ? and fjztype = ?");
  QVariantList params{bill, code, kind};
  // Values bind by position, so the condition and its value are both added last. An empty text
  // still counts as a state to match; only nullopt leaves the state open.
  if (state) {
    sql += QStringLiteral(" and fjzstate = ?");
    params << *state;
  }
  return db_.exists(sql, params);
}

// Changes every matching request whatever its present state, and does not report when none
// matched.
void CheckoutCodes::chooseCard(const QString& bill, const QString& code, const QString& kind, const QString& cardId,
                               const QString& state) {
  db_.exec(QStringLiteral("update zy_zzjz set fhyid = ?, fjzstate = ? where fxfdid = ? and fyzm = ? and fjztype = ?"),
           {cardId, state, bill, code, kind});
}

// A bill without a row reads as an empty text, which toInt turns into 0.
int CheckoutCodes::wrongCodes(const QString& bill) {
  return db_.value(QStringLiteral("select fcount from zy_yzcw where fxfdid = ?"), {bill}).toInt();
}

void CheckoutCodes::countWrongCode(const QString& bill) {
  // The first wrong code updates 0 rows and so inserts a count of 1; the second finds that row and
  // makes it 2.
  if (db_.exec(QStringLiteral("update zy_yzcw set fcount = fcount + 1 where fxfdid = ?"), {bill}) == 0)
    db_.exec(QStringLiteral("insert into zy_yzcw (fxfdid, fcount) values (?, 1)"), {bill});
}

void CheckoutCodes::clearWrongCodes(const QString& bill) {
  db_.exec(QStringLiteral("delete from zy_yzcw where fxfdid = ?"), {bill});
}

}  // namespace store
