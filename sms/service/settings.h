#pragma once
#include <QString>

#include "store/setting_table.h"

namespace store {
class IniFile;
}  // namespace store

namespace sms {

// Where the SMS gateway listens: plain HTTP, no host built in.
struct GatewayAddress {
  QString host;
  quint16 port = 8800;
};

// Textpost's keys of connect.ini as the program holds them. The start-up reads the account,
// signature, switches and gateway once and keeps them until it ends (changes saved by the send
// settings dialog take effect at the next start); the dialog shows and saves the account,
// signature, switches and the balance alarm, which the balance watch reads afresh every tick.
// The initial values are the defaults of a missing key; the keys are in kSmsSettingTable below.
struct SmsSettings {
  QString user;
  QString password;  // unsealed; never logged or shown
  QString productId;
  QString signature;
  bool autoSend = false;
  bool onlyMarketing = false;
  QString alarmCount;
  QString alarmPhone;
  QString alarmDays;
  GatewayAddress gateway;
  QString problem;      // why a key could not be read (empty when all went well)
  QString refusal;      // a key Textpost must not start with (a bad smsport); empty when none
  QString journalPath;  // the send journal (see SendJournal); empty keeps it in memory only
};

inline QString& gatewayHostOf(SmsSettings& s) { return s.gateway.host; }
inline quint16& gatewayPortOf(SmsSettings& s) { return s.gateway.port; }

using SmsSetting = store::Setting<SmsSettings>;
using store::SettingKind;
// In the order of the send settings dialog, from top to bottom; then the keys other parts read.
inline constexpr SmsSetting kSmsSettingTable[] = {
    {"smsuser", &SmsSettings::user, store::SettingKind::Text,
     "the SMS gateway account name; empty: the service refuses to start (the send settings show \"0\")", 1},
    {"smspwd", &SmsSettings::password, store::SettingKind::Secret,
     "the account password. Written as plain text it is sealed with the machine key (/etc/parlour/machine.key, "
     "or $PARLOUR_KEY_FILE) the first time Textpost starts",
     2},
    {"smsid", &SmsSettings::productId, store::SettingKind::Text,
     "the gateway's product identifier for notification messages", 3},
    {"smsqm", &SmsSettings::signature, store::SettingKind::Text,
     "signature appended to every message, marked with 【 and 】", 4},
    {"fautosend", &SmsSettings::autoSend, store::SettingKind::Flag, "\"1\" starts the send service at start-up", 5},
    {"smsonlyyx", &SmsSettings::onlyMarketing, store::SettingKind::Flag,
     "\"1\" sends only marketing messages (skips product 676766 and messages without one)", 6},
    {"smsalarmcount", &SmsSettings::alarmCount, store::SettingKind::Text,
     "low-balance alarm threshold (messages left); empty: no alarm", 7, false},
    {"smsalarmphone", &SmsSettings::alarmPhone, store::SettingKind::Text,
     "mobile number that gets the low-balance message", 8, false},
    {"smsalarmjg", &SmsSettings::alarmDays, store::SettingKind::Text, "days between two alarms (empty: 1)", 9, false},
    {"smshost", &gatewayHostOf, store::SettingKind::Text,
     "the SMS gateway's host; no default: the service cannot send without it"},
    {"smsport", &gatewayPortOf, store::SettingKind::Port, "the SMS gateway's port"},
    {"smsalarmday",
     {},
     store::SettingKind::Text,
     "earliest date-time of the next alarm (written by the balance watch)",
     0,
     false},
    {"smsphone",
     {},
     store::SettingKind::Text,
     "recipients of the business report message, each followed by \",\"",
     0,
     false},
    {"sms", {}, store::SettingKind::Text, "read, not used", 0, false},
};

// Reads the start-up keys above. A sealed password that does not open with this machine's key reads
// as empty (the start check then refuses) and the reason goes into `problem`. An smsport that is not
// a port number goes into `refusal`, not replaced by the default: the program must not start.
SmsSettings readSmsSettings(const store::IniFile& ini, const QString& keyFile);
SmsSettings readSmsSettings(const store::IniFile& ini);

}  // namespace sms
