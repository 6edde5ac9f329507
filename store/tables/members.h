#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace store {

class Db;

// A member card and its balance.
struct MemberCard {
  QString cardId;   // fhyid
  QString balance;  // fye
};

// A member's tea cup and phone.
struct MemberCup {
  QString cup;    // fhybid
  QString phone;  // fphone
};

// The members (zy_hyxx) and the checkout codes sent to them (zy_hyjzyz).
class Members {
 public:
  explicit Members(Db& db) : db_(db) {}

  // fye of the member card; "" when unknown or empty.
  QString balanceOf(const QString& cardId);
  bool cardNumberExists(const QString& cardNumber);
  // fhyid of the card number when the password is its own; "" otherwise.
  QString cardIdByPassword(const QString& cardNumber, const QString& password);
  // The first `n` cards of the phone, by card id.
  QList<MemberCard> firstCardsOfPhone(const QString& phone, int n);
  QList<MemberCard> cardsOfPhone(const QString& phone);
  QList<MemberCard> cardsOfCardNumber(const QString& cardNumber);
  // The phone as a member holds it; "" when no member has it.
  QString phoneOf(const QString& phone);
  // The same among the members of one store (fmd).
  QString phoneInStore(const QString& phone, const QString& storeCode);

  // fhybid of the cup id or of the member card; "" when none.
  QString cupById(const QString& cupId);
  QString cupOfCard(const QString& cardNumber);
  // Members with a cup whose phone contains the LIKE pattern (escaped with '\').
  QList<MemberCup> cupsOfPhoneLike(const QString& pattern);

  // Every member type, once.
  QStringList types();
  // "name:phone" of every member with a phone (of the type, or of every type).
  QStringList entriesWithPhone();
  QStringList entriesWithPhoneOfType(const QString& type);
  // "name:phone" of members whose name contains `part`.
  QStringList entriesByName(const QString& part);

  // The code sent for the bill's self-checkout.
  void recordCheckoutCode(const QString& bill, const QString& cardId, const QString& code);
  void dropCheckoutCodes(const QString& bill);

 private:
  QString entryColumn() const;
  Db& db_;
};

}  // namespace store
