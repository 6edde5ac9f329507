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
  const QString port = ini.read(QStringLiteral("smsport")).trimmed();
  bool ok = port.isEmpty();
  if (!ok) {
    const uint p = port.toUInt(&ok);
    ok = ok && p > 0 && p <= 65535;
    if (ok) s.gateway.port = quint16(p);
  }
  if (!ok) s.refusal = QStringLiteral("smsport: %1 is not a port number (1 to 65535)").arg(port);
  return s;
}

SmsSettings readSmsSettings(const IniFile& ini) { return readSmsSettings(ini, secret::defaultKeyFile()); }
