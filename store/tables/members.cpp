#include "store/tables/members.h"

#include "store/db.h"

namespace store {

namespace {

// Reads by position: each query passed here must select fhyid first and fye second.
QList<MemberCard> cards(const QList<Row>& rows) {
  QList<MemberCard> out;
  out.reserve(rows.size());
  for (const Row& r : rows) out.append({r.value(0), r.value(1)});
  return out;
}

}  // namespace

QString Members::balanceOf(const QString& cardId) {
  return db_.value(QStringLiteral("select fye from zy_hyxx where fhyid = ?"), {cardId});
}

bool Members::cardNumberExists(const QString& cardNumber) {
  return db_.exists(QStringLiteral("select fhyid from zy_hyxx where fcardid = ?"), {cardNumber});
}

QString Members::cardIdByPassword(const QString& cardNumber, const QString& password) {
  return db_.value(QStringLiteral("select fhyid from zy_hyxx where fcardid = ? and fpwd = ?"), {cardNumber, password});
}

// The dialect writes the row limit, so the text passed starts at the column list, without
// "select". The order by decides which cards are the first n.
QList<MemberCard> Members::firstCardsOfPhone(const QString& phone, int n) {
  return cards(
      db_.rows(db_.dialect().selectFirst(n, QStringLiteral("fhyid, fye from zy_hyxx where fphone = ? order by fhyid")),
               {phone}));
}

QList<MemberCard> Members::cardsOfPhone(const QString& phone) {
  return cards(db_.rows(QStringLiteral("select fhyid, fye from zy_hyxx where fphone = ? order by fhyid"), {phone}));
}

QList<MemberCard> Members::cardsOfCardNumber(const QString& cardNumber) {
  return cards(
      db_.rows(QStringLiteral("select fhyid, fye from zy_hyxx where fcardid = ? order by fhyid"), {cardNumber}));
}

QString Members::phoneOf(const QString& phone) {
  return db_.value(QStringLiteral("select fphone from zy_hyxx where fphone = ?"), {phone});
}

QString Members::phoneInStore(const QString& phone, const QString& storeCode) {
  return db_.value(QStringLiteral("select fphone from zy_hyxx where fphone = ? and fmd = ?"), {phone, storeCode});
}

QString Members::cupById(const QString& cupId) {
  return db_.value(QStringLiteral("select fhybid from zy_hyxx where fhybid = ?"), {cupId});
}

QString Members::cupOfCard(const QString& cardNumber) {
  return db_.value(QStringLiteral("select fhybid from zy_hyxx where fcardid = ?"), {cardNumber});
}

QList<MemberCup> Members::cupsOfPhoneLike(const QString& pattern) {
  QList<MemberCup> out;
  for (const Row& r : db_.rows(QStringLiteral("select fhybid, fphone from zy_hyxx where fhybid <> '' and ") +
                                   db_.dialect().like(QStringLiteral("fphone"), QStringLiteral("?")),
                               {pattern}))
    out.append({r.value(0), r.value(1)});
  return out;
}

QStringList Members::types() { return firstColumn(db_.rows(QStringLiteral("select distinct fhytype from zy_hyxx"))); }

QString Members::entryColumn() const {
  // A null name or phone would make the whole entry null; they read as empty.
  return db_.dialect().concat(db_.dialect().concat(QStringLiteral("coalesce(fhyname, '')"), QStringLiteral("':'")),
                              QStringLiteral("coalesce(fphone, '')"));
}

QStringList Members::entriesWithPhone() {
  return firstColumn(
      db_.rows(QStringLiteral("select %1 from zy_hyxx where fphone <> '' order by fid").arg(entryColumn())));
}

QStringList Members::entriesWithPhoneOfType(const QString& type) {
  return firstColumn(db_.rows(
      QStringLiteral("select %1 from zy_hyxx where fphone <> '' and fhytype = ? order by fid").arg(entryColumn()),
      {type}));
}

QStringList Members::entriesByName(const QString& part) {
  // A name typed in the search box is matched as it is: "[VIP]" or "50%" are no patterns.
  return firstColumn(
      db_.rows(QStringLiteral("select %1 from zy_hyxx where %2 order by fid")
                   .arg(entryColumn(), db_.dialect().like(QStringLiteral("fhyname"), QStringLiteral("?"))),
               {QLatin1Char('%') + likeLiteral(part) + QLatin1Char('%')}));
}

// A plain insert: an earlier code of the bill is not looked for or replaced.
void Members::recordCheckoutCode(const QString& bill, const QString& cardId, const QString& code) {
  db_.exec(QStringLiteral("insert into zy_hyjzyz (fxfdid, fhyid, fyzm) values (?, ?, ?)"), {bill, cardId, code});
}

// Matches the bill alone, so its codes go whichever card they were recorded for.
void Members::dropCheckoutCodes(const QString& bill) {
  db_.exec(QStringLiteral("delete from zy_hyjzyz where fxfdid = ?"), {bill});
}

}  // namespace store
