#pragma once
#include <QString>

#include "sms/service/settings.h"

namespace store {
class IniFile;
}  // namespace store

namespace sms {

class SmsGateway;

// The keys of the send settings dialog (the entries of sms::kSmsSettingTable with a dialog place),
// as the dialog shows them; `problem` says why the password could not be opened (it then shows empty).
using SendSettingsValues = SmsSettings;

// A missing smsuser shows as "0".
SendSettingsValues loadSendSettings(const store::IniFile& ini, const QString& keyFile);
// Writes all nine keys in one replacement of the file; the password sealed. Throws std::runtime_error when the file or
// the key cannot be written.
void saveSendSettings(store::IniFile& ini, const SendSettingsValues& v, const QString& keyFile);
// The balance with the typed account: the reply followed by "条". Throws GatewayFailure.
QString balanceText(SmsGateway& gateway, const QString& user, const QString& password);

}  // namespace sms
