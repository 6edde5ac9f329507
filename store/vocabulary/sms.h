#pragma once
#include <QString>

namespace store {

// Words of the text message queue (sms_mess).
namespace sms_state {  // sms_mess.fstate
using namespace Qt::StringLiterals;
inline const QString kWaiting = u"等待发送"_s;
inline const QString kSent = u"已发送"_s;
inline const QString kFailed = u"发送失败"_s;
// Not a state: the desk's filter word for every state.
inline const QString kAll = u"全部"_s;
}  // namespace sms_state

namespace sms_type {  // sms_mess.ftype
using namespace Qt::StringLiterals;
inline const QString kMemberVerification = u"会员验证"_s;
inline const QString kBusiness = u"营业短信"_s;
inline const QString kAlarm = u"短信告警"_s;
// Written after an attempt on a number that is not 11 bytes.
inline const QString kBadNumber = u"号码错误!"_s;
}  // namespace sms_type

namespace sms_product {  // sms_mess.fadg: SMS gateway product identifiers
using namespace Qt::StringLiterals;
inline const QString kNotification = u"676766"_s;
inline const QString kMarketing = u"411623"_s;
}  // namespace sms_product

}  // namespace store
