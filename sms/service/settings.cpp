/*
 * Fills SmsSettings from connect.ini by walking the setting table and letting each field's C++
 * type choose how its text is read. Errors are collected in problem and refusal, so one bad key
 * does not keep the others from being read.
 */
#include "sms/service/settings.h"

#include <stdexcept>

#include "store/config.h"
#include "store/secret.h"

namespace sms {

SmsSettings readSmsSettings(const store::IniFile& ini, const QString& keyFile) {
  SmsSettings s;
  for (const sms::SmsSetting& e : sms::kSmsSettingTable) {
    if (!e.readAtStartUp) continue;
    const QString key = QLatin1String(e.key);
    store::withField(s, e, [&](auto& value) {
      using V = std::decay_t<decltype(value)>;
      if constexpr (std::is_same_v<V, bool>) {
        value = ini.read(key) == QLatin1String("1");
      } else if constexpr (std::is_same_v<V, quint16>) {
        const QString port = ini.read(key).trimmed();
        // An empty port counts as fine and leaves the field at its initial 8800. Given text must
        // be a whole number in range: "0", "65536" and "88x" all end in refusal.
        bool ok = port.isEmpty();
        if (!ok) {
          const uint p = port.toUInt(&ok);
          ok = ok && p > 0 && p <= 65535;
          if (ok) value = quint16(p);
        }
        if (!ok) s.refusal = QStringLiteral("%1: %2 is not a port number (1 to 65535)").arg(key, port);
      } else if constexpr (std::is_same_v<V, QString>) {
        if (e.kind != store::SettingKind::Secret) {
          value = ini.read(key);
          return;
        }
        try {
          value = store::secret::readKey(ini, key, keyFile);
        } catch (const std::exception& error) {
          value.clear();
          s.problem = key + QStringLiteral(": ") + QString::fromUtf8(error.what());
        }
      }
    });
  }
  return s;
}

SmsSettings readSmsSettings(const store::IniFile& ini) { return readSmsSettings(ini, store::secret::defaultKeyFile()); }

}  // namespace sms
