#pragma once
#include "gateway/rotation/rotation_words.h"

// The state words of the room commands that the rotation subsystem does not already spell.
namespace words {

// zy_xfclient.fsdstate, fld, fnote
inline const QString kFinished = QStringLiteral("已下点");
inline const QString kAddedClock = QStringLiteral("加点");
// zy_xfmain.fstate
inline const QString kOpenBill = QStringLiteral("未结账");
inline const QString kSettled = QStringLiteral("已结账");
// zy_room.fstate
inline const QString kRoomFree = QStringLiteral("空闲");
inline const QString kRoomOccupied = QStringLiteral("占用");
// zy_jsyy.fstate
inline const QString kConfirmed = QStringLiteral("已确定");
// zy_zzjz.fjzstate, fjztype
inline const QString kAwaitingVerification = QStringLiteral("等待验证");
inline const QString kAwaitingCheckout = QStringLiteral("等待结账");
inline const QString kVerifiedCheckout = QStringLiteral("验证结账");
inline const QString kPasswordCheckout = QStringLiteral("密码结账");
// sms_mess.fstate, ftype
inline const QString kWaitingToSend = QStringLiteral("等待发送");
inline const QString kMemberVerification = QStringLiteral("会员验证");

}  // namespace words
