#pragma once
#include <QString>

namespace store {

// Words of zy_room and of the terminal exchange records (zy_cmdata).
namespace room_state {  // zy_room.fstate
using namespace Qt::StringLiterals;
inline const QString kFree = u"空闲"_s;
inline const QString kOccupied = u"占用"_s;
inline const QString kServicesFinished = u"下点"_s;
inline const QString kOvertime = u"超时"_s;
inline const QString kBillSettled = u"结账"_s;
inline const QString kCleaning = u"清洁"_s;
inline const QString kOutOfUse = u"停用"_s;
}  // namespace room_state

namespace room_service_flag {  // zy_room.ffzstate: a guest's service call is pending; else empty
using namespace Qt::StringLiterals;
inline const QString kServiceCall = u"服务"_s;
}  // namespace room_service_flag

namespace exchange_state {  // zy_cmdata.fstate
using namespace Qt::StringLiterals;
inline const QString kSent = u"发送成功"_s;
inline const QString kFailed = u"发送失败"_s;
}  // namespace exchange_state

}  // namespace store
