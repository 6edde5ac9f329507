#pragma once
#include <QString>

namespace sms {

// Words of the desk that are not states of a row (those are in store/vocabulary/sms.h).
namespace deskword {

// fname of imported rows.
inline const QString kImportName = QStringLiteral("导入");
// Member type item that lists every member with a phone.
inline const QString kAllMembers = QStringLiteral("全部对象");

inline const QString kCaption = QStringLiteral("系统提示");
inline const QString kInfoCaption = QStringLiteral("信息");

}  // namespace deskword

}  // namespace sms
