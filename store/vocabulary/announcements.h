#pragma once
#include <QString>

namespace store {

// Words of the announcement and request queues (zy_jsyy, zy_jshuiyy, zy_lzqq, zy_lzqqyy, zy_cleanyy).
namespace announcement_state {  // fstate of every queue
using namespace Qt::StringLiterals;
inline const QString kOpen = u"未确定"_s;
inline const QString kConfirmed = u"已确定"_s;
}  // namespace announcement_state

namespace play_state {  // fpfstate
using namespace Qt::StringLiterals;
inline const QString kNotPlayed = u"未播放"_s;
}  // namespace play_state

namespace desk_request {  // zy_jshuiyy.fshuiname of the requests that name no item
using namespace Qt::StringLiterals;
inline const QString kRoomOpening = u"开房"_s;
inline const QString kServiceCall = u"呼叫服务"_s;
inline const QString kMemberCup = u"会员杯"_s;
}  // namespace desk_request

}  // namespace store
