#pragma once
#include <QString>

// Words the desk writes into and compares with sms_mess and zy_hyxx, in one place.
namespace deskword {

inline const QString kWaiting = QStringLiteral("等待发送");
inline const QString kSent = QStringLiteral("已发送");
inline const QString kFailed = QStringLiteral("发送失败");
// State field value that means every state.
inline const QString kAllStates = QStringLiteral("全部");
// Product identifiers: notification (typed at the desk, business report) and marketing (import, group send).
inline const QString kNotificationProduct = QStringLiteral("676766");
inline const QString kMarketingProduct = QStringLiteral("411623");
inline const QString kReportType = QStringLiteral("营业短信");
// fname of imported rows.
inline const QString kImportName = QStringLiteral("导入");
// Member type item that lists every member with a phone.
inline const QString kAllMembers = QStringLiteral("全部对象");

inline const QString kCaption = QStringLiteral("系统提示");
inline const QString kInfoCaption = QStringLiteral("信息");

}  // namespace deskword
