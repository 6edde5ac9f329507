#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

namespace store {

class Db;

// A checkout request from a terminal (zy_zzjz) that the front desk completes.
struct CheckoutRequest {
  QString bill;           // fxfdid
  QString room;           // froomname
  QString cardId;         // fhyid
  QString code;           // fyzm
  QString state;          // fjzstate (checkout_state::)
  QString user;           // fuser
  QString kind;           // fjztype (checkout_type::)
  QDateTime requestedAt;  // fdatetime
};

// The checkout requests (zy_zzjz) and the wrong codes counted against a bill (zy_yzcw).
class CheckoutCodes {
 public:
  explicit CheckoutCodes(Db& db) : db_(db) {}

  void request(const CheckoutRequest& r);
  void dropRequestsInState(const QString& bill, const QString& state);
  // True when a request of the bill, kind and code exists (in `state` when one is given).
  bool requestMatches(const QString& bill, const QString& code, const QString& kind,
                      const std::optional<QString>& state = std::nullopt);
  // The bill's request of the kind and code gets the card and goes to `state`.
  void chooseCard(const QString& bill, const QString& code, const QString& kind, const QString& cardId,
                  const QString& state);

  // Wrong codes entered for the bill since its count was last cleared.
  int wrongCodes(const QString& bill);
  void countWrongCode(const QString& bill);
  void clearWrongCodes(const QString& bill);

 private:
  Db& db_;
};

}  // namespace store
