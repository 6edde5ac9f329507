#pragma once
#include "gateway/core/context.h"
#include "gateway/core/dispatcher.h"

namespace gateway {

// What the head-office database said of one phone, asked before the command's unit of work.
struct HeadOfficeMember {
  QString askedPhone;
  QString phone;  // "" when the head office has no such member
  bool failed = false;
};

// "09": the guests settle the room's open bill with a member card from the terminal; the gateway
// only writes the checkout request (zy_zzjz) that the front desk completes.
//   mode "0": a six-digit code goes to the member's phone (field 2) as a queued text message;
//   mode "1", field 3 empty: password checkout with card number (field 2) and password (field 4);
//   mode "1", field 3 the phone, field 4 the code: field 5 empty lists up to three cards (q1),
//            field 5 "1".."3" chooses one.
// Field 1 is the operating employee's card. Other modes get no reply. headOffice: what the
// head-office lookup (lookUpHeadOffice) found for this request before its unit; null when none
// was made.
QString checkout(Context& ctx, const QString& employeeCard, const QString& field2, const QString& phone,
                 const QString& secret, const QString& choice, const QString& mode, const QString& roomCode,
                 const HeadOfficeMember* headOffice = nullptr);

// How long the head-office lookup waits for an unreachable server, in seconds.
constexpr int kHeadOfficeWaitSeconds = 3;

// The look-up of "09": for mode "0" with head-office members (zy_dm.fzd "是") and no member of the
// phone in this store, the head-office database must be asked, before the unit begins and off the
// main thread: neither the unit nor the other terminals wait on that network. Decided here, on
// the main thread; the LookUp (empty when none is needed) gives a HeadOfficeMember.
LookUp lookUpHeadOffice(Context& ctx, const QString& mode, const QString& phone);

// The head office asked for phone, on a connection of its own opened and closed on the calling
// thread, with a short time-out. Never throws: a failure is logged and marked in the answer.
HeadOfficeMember askHeadOffice(const QString& connectString, const QString& odbcDriver, const store::Clock& clock,
                               const QString& phone);

// The phone as a member of this parlour holds it: looked up here, and, when zy_dm.fzd is "是" and
// this store has no such member, taken from what the head office said (headOffice). "" when none
// is found; a failed lookup is told to the operator after the unit ("获取会员数据失败！") and also
// gives "".
QString memberPhone(Context& ctx, const QString& phone, const HeadOfficeMember* headOffice);

}  // namespace gateway
