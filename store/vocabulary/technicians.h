#pragma once
#include <QString>

namespace store {

// Words of zy_yg (employees) and of the rotation rule in zy_dm.flzgz.
namespace employee_state {  // zy_yg.fstate
using namespace Qt::StringLiterals;
inline const QString kIdle = u"空闲"_s;
inline const QString kBusy = u"占用"_s;
inline const QString kOnLeave = u"休假"_s;
inline const QString kOffDuty = u"下班"_s;
inline const QString kReserved = u"预约"_s;
inline const QString kCircled = u"圈牌"_s;
}  // namespace employee_state

namespace department {  // zy_yg.fdept
using namespace Qt::StringLiterals;
inline const QString kTechnician = u"技师"_s;
}  // namespace department

namespace sex {  // zy_yg.fxb, zy_xfclient.fsex
using namespace Qt::StringLiterals;
inline const QString kMale = u"男"_s;
inline const QString kFemale = u"女"_s;
}  // namespace sex

namespace shift {  // zy_yg.fbc
using namespace Qt::StringLiterals;
inline const QString kEarly = u"早班"_s;
inline const QString kMiddle = u"中班"_s;
inline const QString kLate = u"晚班"_s;
inline const QString kFixed = u"固定班"_s;
}  // namespace shift

namespace duty {  // zy_yg.fdb
using namespace Qt::StringLiterals;
inline const QString kOnDuty = u"上班"_s;
}  // namespace duty

namespace rotation_rule {  // zy_dm.flzgz
using namespace Qt::StringLiterals;
inline const QString kBigBoard = u"大轮牌"_s;
inline const QString kFixedBoard = u"定位牌"_s;
}  // namespace rotation_rule

}  // namespace store
