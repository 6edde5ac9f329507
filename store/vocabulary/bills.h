#pragma once
#include <QString>

namespace store {

// Words of the bills (zy_xfmain) and of the checkout requests (zy_zzjz).
namespace bill_state {  // zy_xfmain.fstate
using namespace Qt::StringLiterals;
inline const QString kOpen = u"未结账"_s;
inline const QString kSettled = u"已结账"_s;
}  // namespace bill_state

namespace checkout_state {  // zy_zzjz.fjzstate
using namespace Qt::StringLiterals;
inline const QString kAwaitingVerification = u"等待验证"_s;
inline const QString kAwaitingCheckout = u"等待结账"_s;
}  // namespace checkout_state

namespace checkout_type {  // zy_zzjz.fjztype
using namespace Qt::StringLiterals;
inline const QString kVerified = u"验证结账"_s;
inline const QString kPassword = u"密码结账"_s;
}  // namespace checkout_type

}  // namespace store
