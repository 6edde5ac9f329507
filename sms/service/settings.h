#pragma once
#include <QString>

class IniFile;

// Where the SMS gateway listens: plain HTTP, no host built in.
struct GatewayAddress {
  QString host;
  quint16 port = 8800;
};

// The keys Textpost reads once at start-up and keeps until it ends. Changes saved by the
// send settings dialog take effect at the next start.
struct SmsSettings {
  QString user;         // smsuser
  QString password;     // smspwd, unsealed; never logged or shown
  QString productId;    // smsid: first value of the current product identifier
  QString signature;    // smsqm, appended to every message text
  bool autoSend = false;       // fautosend == "1"
  bool onlyMarketing = false;  // smsonlyyx == "1"
  GatewayAddress gateway;      // smshost, smsport
  QString problem;             // why a key could not be read (empty when all went well)
  QString refusal;             // a key Textpost must not start with (a bad smsport); empty when none
  QString journalPath;         // the send journal (see SendJournal); empty keeps it in memory only
};

// Reads the keys above. A sealed password that does not open with this machine's key reads as
// empty (the start check then refuses) and the reason goes into `problem`. An smsport that is not
// a port number goes into `refusal`, not replaced by the default: the program must not start.
SmsSettings readSmsSettings(const IniFile& ini, const QString& keyFile);
SmsSettings readSmsSettings(const IniFile& ini);
