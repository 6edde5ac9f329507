#pragma once
#include "gateway/core/context.h"

// "09": the guests settle the room's open bill with a member card from the terminal; the gateway
// only writes the checkout request (zy_zzjz) that the front desk completes.
//   mode "0": a six-digit code goes to the member's phone (field 2) as a queued text message;
//   mode "1", field 3 empty: password checkout with card number (field 2) and password (field 4);
//   mode "1", field 3 the phone, field 4 the code: field 5 empty lists up to three cards (q1),
//            field 5 "1".."3" chooses one.
// Field 1 is the operating employee's card. Other modes get no reply.
QString checkout(Context& ctx, const QString& employeeCard, const QString& field2, const QString& phone,
                 const QString& secret, const QString& choice, const QString& mode, const QString& roomCode);

// The phone as a member of this parlour holds it: looked up here, and in the head-office database
// when zy_dm.fzd is "是" and this store has no such member. "" when none is found; a failure of the
// lookup is told to the operator ("获取会员数据失败！") and also gives "".
QString memberPhone(Context& ctx, const QString& phone);
