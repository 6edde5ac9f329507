/*
 * Holds the words that rotation code compares with and writes to the database, grouped by the
 * columns they belong to. They are stored values, so a changed spelling no longer matches rows
 * already written. Being inline, each is one object shared by all sources that include the header.
 */
#pragma once
#include <QString>

// The state words the rotation subsystem reads and writes, spelled once.
namespace words {

// zy_yg.fstate
inline const QString kIdle = QStringLiteral("空闲");
inline const QString kBusy = QStringLiteral("占用");
inline const QString kOnLeave = QStringLiteral("休假");
inline const QString kOffDuty = QStringLiteral("下班");
// Dispatch modes 1 and 3 accept this state like idle; mode 0 asks first.
inline const QString kReserved = QStringLiteral("预约");
inline const QString kCircled = QStringLiteral("圈牌");
// zy_yg.fdept, fdb, fxb
inline const QString kTechnician = QStringLiteral("技师");
inline const QString kOnDuty = QStringLiteral("上班");
inline const QString kMale = QStringLiteral("男");
inline const QString kFemale = QStringLiteral("女");
// zy_yg.fbc
inline const QString kEarlyShift = QStringLiteral("早班");
inline const QString kMiddleShift = QStringLiteral("中班");
inline const QString kLateShift = QStringLiteral("晚班");
inline const QString kFixedShift = QStringLiteral("固定班");
// zy_xfclient.fld, fsdstate, fstate
inline const QString kRotationOrder = QStringLiteral("轮单");
// Written both for an idle technician in mode 0 and for a confirmed request.
inline const QString kRequestedOrder = QStringLiteral("点单");
inline const QString kCalledOrder = QStringLiteral("CALL钟");
inline const QString kWaitingToStart = QStringLiteral("等待上点");
inline const QString kInService = QStringLiteral("上点");
inline const QString kNormalCharge = QStringLiteral("正常消费");
// zy_jsyy, zy_lzqq, zy_lzqqyy, zy_yycmd
inline const QString kUnconfirmed = QStringLiteral("未确定");
inline const QString kNotPlayed = QStringLiteral("未播放");
// flags in the database
inline const QString kYes = QStringLiteral("是");
// In zy_sp.ffjfw this word lets an item be dispatched; a newly queued room command carries it in
// flage.
inline const QString kNo = QStringLiteral("否");
// zy_dm.flzgz
inline const QString kBigBoard = QStringLiteral("大轮牌");
inline const QString kFixedBoard = QStringLiteral("定位牌");

}  // namespace words
