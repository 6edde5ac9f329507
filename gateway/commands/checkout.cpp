#include "gateway/commands/checkout.h"

#include <QRandomGenerator>

#include "common/log.h"
#include "gateway/commands/shared_lookups.h"
#include "gateway/commands/value_rules.h"
#include "gateway/core/reply.h"
#include "store/tables/bills.h"
#include "store/tables/checkout_codes.h"
#include "store/tables/codes.h"
#include "store/tables/members.h"
#include "store/tables/sms_queue.h"
#include "store/vocabulary/bills.h"
#include "store/vocabulary/flags.h"
#include "store/vocabulary/sms.h"
#include "store/vocabulary/technicians.h"

namespace gateway {

namespace {

const QString kCaption = QStringLiteral("系统提示");
// Wrong codes that void a bill's pending checkout code.
constexpr int kWrongCodeLimit = 5;

// A 6-digit code from the system's cryptographically secure source, leading zeros kept.
QString verificationCode() {
  return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
}

QString userIdOf(store::Db& db, const QString& card) {
  const QString tech = employeeOfCard(db, card, store::department::kTechnician);
  if (!tech.isEmpty()) return tech;
  return loginOfCard(db, card);
}

QString totalOf(store::Db& db, const QString& bill) {
  const QString total = billTotalText(db, bill);
  return total.isEmpty() ? QStringLiteral("0") : total;
}

QString balanceOf(store::Db& db, const QString& cardId) {
  const QString balance = store::Members(db).balanceOf(cardId);
  return balance.isEmpty() ? QStringLiteral("0") : balance;
}

// Empty when the balance covers the total; otherwise the refusal.
QString balanceRefusal(const QString& cardId, const QString& balance, const QString& total) {
  // As decimals: half a clock makes a total such as 247.5.
  if (decimalNumber(balance) >= decimalNumber(total)) return {};
  return refused(QStringLiteral("会员卡：") + fullWidth(cardId) + QStringLiteral("余额为") + fullWidth(balance) +
                 QStringLiteral("，消费金额为") + fullWidth(total) + QStringLiteral("，余额不足以结账，结账失败"));
}

struct Checkout {
  Context& ctx;
  store::Db& db;
  const HeadOfficeMember* headOffice;
  QString user, room, bill;

  void writeRequest(const QString& cardId, const QString& code, const QString& state, const QString& kind) {
    store::CheckoutCodes(db).request({bill, room, cardId, code, state, user, kind, nowValue(db)});
  }

  QString sendCode(const QString& askedPhone) {
    const QString phone = memberPhone(ctx, askedPhone, headOffice);
    if (phone.isEmpty()) return refused(QStringLiteral("会员不存在请退出"));
    const QString total = totalOf(db, bill);
    const QString code = verificationCode();
    store::CheckoutCodes codes(db);
    store::Members members(db);
    codes.dropRequestsInState(bill, store::checkout_state::kAwaitingVerification);
    members.dropCheckoutCodes(bill);
    codes.clearWrongCodes(bill);  // a new code, a new count
    store::SmsQueue(db).queueMessage({QString(), phone,
                                      QStringLiteral("尊敬的会员您好：您本次消费共") + total +
                                          QStringLiteral(",结账验证码为：{") + code + QStringLiteral("}请注意查收！"),
                                      store::sms_type::kMemberVerification, QString()});
    members.recordCheckoutCode(bill, QStringLiteral(""), code);
    writeRequest(QStringLiteral(""), code, store::checkout_state::kAwaitingVerification,
                 store::checkout_type::kVerified);
    ctx.pendingVerification.insert(bill, phone);
    return accepted(QStringLiteral("验证码已发送"));
  }

  QString passwordCheckout(const QString& cardNumber, const QString& password) {
    store::Members members(db);
    if (!members.cardNumberExists(cardNumber)) return refused(QStringLiteral("会员卡不存在，操作失败"));
    const QString cardId = members.cardIdByPassword(cardNumber, password);
    if (cardId.isEmpty()) return refused(QStringLiteral("会员卡密码不正确，操作失败"));
    const QString total = totalOf(db, bill);
    const QString refusal = balanceRefusal(cardId, balanceOf(db, cardId), total);
    if (!refusal.isEmpty()) return refusal;
    // The password was checked here against the card; the front desk gets the request as
    // "密码结账" with the password's length in asterisks, never the password itself.
    writeRequest(cardId, QString(password.size(), QLatin1Char('*')), store::checkout_state::kAwaitingCheckout,
                 store::checkout_type::kPassword);
    return accepted(QStringLiteral("结账请求已发送"));
  }

  // The code must belong to a self-checkout request of this bill and the phone be the one the
  // latest code went to. Password requests never match, whatever their fyzm holds.
  bool codeMatches(const QString& phone, const QString& code, bool waitingOnly) {
    if (wrongCodes() >= kWrongCodeLimit) return false;  // void until a new code is sent
    const QString pending = ctx.pendingVerification.value(bill);
    if (pending.isEmpty() || pending != phone) return false;
    return store::CheckoutCodes(db).requestMatches(
        bill, code, store::checkout_type::kVerified,
        waitingOnly ? std::optional<QString>(store::checkout_state::kAwaitingVerification) : std::nullopt);
  }

  // Wrong codes entered for the bill since its latest code went out (kept in the database, so a
  // restart does not give a guesser a fresh start).
  int wrongCodes() { return store::CheckoutCodes(db).wrongCodes(bill); }

  // Counts a wrong code and answers it; the limit's code voids the pending code: its waiting
  // request and record go, and only a new code opens the self-checkout again.
  QString wrongCode() {
    store::CheckoutCodes codes(db);
    codes.countWrongCode(bill);
    if (wrongCodes() == kWrongCodeLimit) {
      codes.dropRequestsInState(bill, store::checkout_state::kAwaitingVerification);
      store::Members(db).dropCheckoutCodes(bill);
      ctx.pendingVerification.remove(bill);
      qCWarning(lcRoomlink) << "checkout code of bill" << bill << "void after" << kWrongCodeLimit << "wrong codes";
    }
    return refused(QStringLiteral("验证码错误"));
  }

  // The terminal offers at most three cards.
  QList<store::MemberCard> cardsOf(const QString& phone) { return store::Members(db).firstCardsOfPhone(phone, 3); }

  QString listCards(const QString& phone, const QString& code) {
    if (!codeMatches(phone, code, true)) return wrongCode();
    QString text = paddedLine(QStringLiteral("消费额：") + fullWidth(totalOf(db, bill)), 20);
    int n = 0;
    for (const store::MemberCard& card : cardsOf(phone))
      text += paddedLine(fullWidth(QStringLiteral("编号：") + QString::number(++n) + QStringLiteral("会员卡号：") +
                                   card.cardId + QStringLiteral("余额：") + card.balance),
                         60);
    return replyBody(ReplyCode::Q1, text);
  }

  QString chooseCard(const QString& phone, const QString& code, const QString& choice) {
    if (!codeMatches(phone, code, false)) return wrongCode();
    if (choice != QLatin1String("1") && choice != QLatin1String("2") && choice != QLatin1String("3"))
      return refused(QStringLiteral("请从１，２，３中选择卡号"));
    const QList<store::MemberCard> cards = cardsOf(phone);
    const int index = choice.toInt() - 1;
    if (index >= cards.size()) return refused(QStringLiteral("请选择正确的卡编号"));
    const QString cardId = cards.at(index).cardId;
    const QString balance = cards.at(index).balance.isEmpty() ? QStringLiteral("0") : cards.at(index).balance;
    const QString refusal = balanceRefusal(cardId, balance, totalOf(db, bill));
    if (!refusal.isEmpty()) return refusal;
    store::CheckoutCodes(db).chooseCard(bill, code, store::checkout_type::kVerified, cardId,
                                        store::checkout_state::kAwaitingCheckout);
    return accepted(QStringLiteral("自助结账成功"));
  }
};

}  // namespace

namespace {

bool headOfficeMembers(store::Db& db) { return store::Codes(db).headOfficeMembers() == store::flag::kYes; }

// The phone among this store's members; "" when none.
QString storeMember(Context& ctx, const QString& phone) {
  return store::Members(ctx.db).phoneInStore(phone, ctx.settings.storeCode);
}

}  // namespace

LookUp lookUpHeadOffice(Context& ctx, const QString& mode, const QString& phone) {
  if (mode != QLatin1String("0")) return {};
  try {
    if (!headOfficeMembers(ctx.db) || !storeMember(ctx, phone).isEmpty()) return {};
  } catch (const std::exception& e) {
    // The command reads the same again in its unit and answers for it there.
    qCWarning(lcRoomlink) << "member lookup before the head office failed:" << e.what();
    return {};
  }
  return [connectString = ctx.settings.headOfficeConnectString, odbcDriver = ctx.db.odbcDriver(), &clock = ctx.clock,
          phone] { return std::any(askHeadOffice(connectString, odbcDriver, clock, phone)); };
}

HeadOfficeMember askHeadOffice(const QString& connectString, const QString& odbcDriver, const store::Clock& clock,
                               const QString& phone) {
  HeadOfficeMember answer{phone, {}};
  try {
    // A connection of its own for this one lookup, closed when it goes out of scope.
    // connect.ini's one set of database keys, its driver included, serves this connection too.
    const std::unique_ptr<store::Db> headOffice =
        store::Db::open(connectString, clock, odbcDriver, kHeadOfficeWaitSeconds);
    answer.phone = store::Members(*headOffice).phoneOf(phone);
  } catch (const std::exception& e) {
    // The reason goes to the log; the connection string (it holds a password) never does.
    qCWarning(lcRoomlink) << "member lookup in the head-office database failed:" << e.what();
    answer.failed = true;
  }
  return answer;
}

QString memberPhone(Context& ctx, const QString& phone, const HeadOfficeMember* office) {
  store::Db& db = ctx.db;
  if (!headOfficeMembers(db)) return store::Members(db).phoneOf(phone);
  try {
    const QString here = storeMember(ctx, phone);
    if (!here.isEmpty()) return here;
    if (office && office->askedPhone == phone && !office->failed) return office->phone;
    if (!office || office->askedPhone != phone)
      qCWarning(lcRoomlink) << "no head-office lookup was made for this request";
  } catch (const std::exception& e) {
    qCWarning(lcRoomlink) << "member lookup failed:" << e.what();
  }
  ctx.tell(kCaption, QStringLiteral("获取会员数据失败！"), common::Operator::Icon::Information);
  return {};
}

QString checkout(Context& ctx, const QString& employeeCard, const QString& field2, const QString& phone,
                 const QString& secret, const QString& choice, const QString& mode, const QString& roomCode,
                 const HeadOfficeMember* headOffice) {
  store::Db& db = ctx.db;
  Checkout c{ctx, db, headOffice, userIdOf(db, employeeCard), {}, {}};
  if (c.user.isEmpty()) return refused(QStringLiteral("用户权限不存在，操作失败"));
  c.room = roomNameOf(db, roomCode);
  if (c.room.isEmpty()) return refused(QStringLiteral("房间不存在，操作失败"));
  c.bill = store::Bills(db).billOfRoomInState(c.room, store::bill_state::kOpen);
  if (c.bill.isEmpty()) return refused(QStringLiteral("房间无账单，操作失败"));

  if (mode == QLatin1String("0")) return c.sendCode(field2);
  if (mode != QLatin1String("1")) return {};
  if (phone.isEmpty()) return c.passwordCheckout(field2, secret);
  if (choice.isEmpty()) return c.listCards(phone, secret);
  return c.chooseCard(phone, secret, choice);
}

}  // namespace gateway
