#include "sms/service/settings.h"

#include <stdexcept>

#include "store/config.h"
#include "store/secret.h"

SmsSettings readSmsSettings(const IniFile& ini, const QString& keyFile) {
  SmsSettings s;
  s.user = ini.read(QStringLiteral("smsuser"));
  try {
    s.password = secret::readKey(ini, QStringLiteral("smspwd"), keyFile);
  } catch (const std::exception& e) {
    s.password.clear();
    s.problem = QStringLiteral("smspwd: ") + QString::fromUtf8(e.what());
  }
  s.productId = ini.read(QStringLiteral("smsid"));
  s.signature = ini.read(QStringLiteral("smsqm"));
  s.autoSend = ini.read(QStringLiteral("fautosend")) == QLatin1String("1");
  s.onlyMarketing = ini.read(QStringLiteral("smsonlyyx")) == QLatin1String("1");
  s.gateway.host = ini.read(QStringLiteral("smshost"));
  const QString port = ini.read(QStringLiteral("smsport"), QStringLiteral("8800"));
  bool ok = false;
  const uint p = port.toUInt(&ok);
  if (ok && p > 0 && p <= 65535) {
    s.gateway.port = quint16(p);
  } else {
    if (!s.problem.isEmpty()) s.problem += QLatin1String("; ");
    s.problem += QStringLiteral("smsport is not a port number: ") + port;
  }
  return s;
}

SmsSettings readSmsSettings(const IniFile& ini) { return readSmsSettings(ini, secret::defaultKeyFile()); }
