#pragma once
#include <QString>

class IniFile;
class SmsGateway;

// The keys of the send settings dialog, as the dialog shows them.
struct SendSettingsValues {
  QString user;        // smsuser; "0" when missing
  QString password;    // smspwd, unsealed
  QString productId;   // smsid
  QString signature;   // smsqm
  bool autoSend = false;       // fautosend
  bool onlyMarketing = false;  // smsonlyyx
  QString alarmCount;  // smsalarmcount
  QString alarmPhone;  // smsalarmphone
  QString alarmDays;   // smsalarmjg
  QString problem;     // why the password could not be opened (it then shows empty)
};

SendSettingsValues loadSendSettings(const IniFile& ini, const QString& keyFile);
// Writes all nine keys; the password sealed. Throws std::runtime_error when the file or the key cannot be written.
void saveSendSettings(IniFile& ini, const SendSettingsValues& v, const QString& keyFile);
// The balance with the typed account: the reply followed by "条". Throws GatewayFailure.
QString balanceText(SmsGateway& gateway, const QString& user, const QString& password);
