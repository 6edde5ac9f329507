#pragma once
#include <QString>

namespace store {

// Words of the line items (zy_xfclient, zy_xfclienthis) and of the exception log (zy_yccz).
namespace service_state {  // zy_xfclient.fsdstate
using namespace Qt::StringLiterals;
inline const QString kWaiting = u"等待上点"_s;
inline const QString kInService = u"上点"_s;
inline const QString kFinished = u"已下点"_s;
}  // namespace service_state

namespace order_kind {  // zy_xfclient.fld; empty on zero-price service-call lines
using namespace Qt::StringLiterals;
inline const QString kRotation = u"轮单"_s;
inline const QString kRequested = u"点单"_s;  // also tips, add-on items and goods
inline const QString kCalled = u"CALL钟"_s;
inline const QString kAddedClock = u"加点"_s;
}  // namespace order_kind

namespace line_state {  // zy_xfclient.fstate
using namespace Qt::StringLiterals;
inline const QString kNormalCharge = u"正常消费"_s;
}  // namespace line_state

namespace line_note {  // zy_xfclient.fnote
using namespace Qt::StringLiterals;
inline const QString kAddedClock = u"加点"_s;
}  // namespace line_note

namespace line_item_name {  // zy_xfclient.fspname of lines that have no item row
using namespace Qt::StringLiterals;
inline const QString kTip = u"小费"_s;
}  // namespace line_item_name

namespace line_item_id {  // zy_xfclient.fspid of lines that have no item row
using namespace Qt::StringLiterals;
inline const QString kTip = u"0"_s;
}  // namespace line_item_id

namespace item_change {  // zy_yccz: fspname = old + kChangedTo + new, fnote = kNote
using namespace Qt::StringLiterals;
inline const QString kChangedTo = u"换成"_s;
inline const QString kNote = u"换项目"_s;
}  // namespace item_change

}  // namespace store
