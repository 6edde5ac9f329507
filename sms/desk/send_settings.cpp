#include "sms/desk/send_settings.h"

#include <stdexcept>

#include "sms/service/gateway_client.h"
#include "store/config.h"
#include "store/secret.h"

namespace sms {

namespace {
QList<const sms::SmsSetting*> dialogKeys() { return store::dialogSettings<SmsSettings>(sms::kSmsSettingTable); }
}  // namespace

SendSettingsValues loadSendSettings(const store::IniFile& ini, const QString& keyFile) {
  SendSettingsValues v;
  // Set ahead of the loop because the read below passes the field's present content as its
  // fallback; the other texts fall back to the struct's own defaults.
  v.user = QStringLiteral("0");
  for (const sms::SmsSetting* e : dialogKeys()) {
    const QString key = QLatin1String(e->key);
    store::withField(v, *e, [&](auto& value) {
      using V = std::decay_t<decltype(value)>;
      if constexpr (std::is_same_v<V, bool>) {
        // Just the exact text "1" gives true; "true" or "yes" leaves the box unticked.
        value = ini.read(key) == QLatin1String("1");
      } else if constexpr (std::is_same_v<V, QString>) {
        if (e->kind != store::SettingKind::Secret) {
          value = ini.read(key, value);
          return;
        }
        try {
          value = store::secret::readKey(ini, key, keyFile);
        } catch (const std::exception& error) {
          // Noted instead of thrown, so the remaining keys still load.
          v.problem = key + QStringLiteral(": ") + QString::fromUtf8(error.what());
        }
      }
    });
  }
  return v;
}

void saveSendSettings(store::IniFile& ini, const SendSettingsValues& v, const QString& keyFile) {
  store::IniFile::Values values;
  for (const sms::SmsSetting* e : dialogKeys()) {
    const QString key = QLatin1String(e->key);
    if (e->kind == store::SettingKind::Secret)
      values.append({key, store::secret::protect(v.*std::get<QString SmsSettings::*>(e->field), keyFile)});
    else
      values.append({key, store::settingText(v, *e)});
  }
  ini.write(values);
}

QString balanceText(SmsGateway& gateway, const QString& user, const QString& password) {
  return gateway.balance(user, password) + QStringLiteral("条");
}

}  // namespace sms
