#include "sms/desk/send_settings.h"

#include <stdexcept>

#include "sms/service/gateway_client.h"
#include "store/config.h"
#include "store/secret.h"

namespace {
QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
}  // namespace

SendSettingsValues loadSendSettings(const IniFile& ini, const QString& keyFile) {
  SendSettingsValues v;
  v.user = ini.read(QStringLiteral("smsuser"), QStringLiteral("0"));
  try {
    v.password = secret::readKey(ini, QStringLiteral("smspwd"), keyFile);
  } catch (const std::exception& e) {
    v.problem = QStringLiteral("smspwd: ") + QString::fromUtf8(e.what());
  }
  v.productId = ini.read(QStringLiteral("smsid"));
  v.signature = ini.read(QStringLiteral("smsqm"));
  v.autoSend = ini.read(QStringLiteral("fautosend")) == QLatin1String("1");
  v.onlyMarketing = ini.read(QStringLiteral("smsonlyyx")) == QLatin1String("1");
  v.alarmCount = ini.read(QStringLiteral("smsalarmcount"));
  v.alarmPhone = ini.read(QStringLiteral("smsalarmphone"));
  v.alarmDays = ini.read(QStringLiteral("smsalarmjg"));
  return v;
}

void saveSendSettings(IniFile& ini, const SendSettingsValues& v, const QString& keyFile) {
  ini.write(QStringLiteral("smsuser"), v.user);
  secret::writeKey(ini, QStringLiteral("smspwd"), v.password, keyFile);
  ini.write(QStringLiteral("smsid"), v.productId);
  ini.write(QStringLiteral("smsqm"), v.signature);
  ini.write(QStringLiteral("fautosend"), flag(v.autoSend));
  ini.write(QStringLiteral("smsonlyyx"), flag(v.onlyMarketing));
  ini.write(QStringLiteral("smsalarmcount"), v.alarmCount);
  ini.write(QStringLiteral("smsalarmphone"), v.alarmPhone);
  ini.write(QStringLiteral("smsalarmjg"), v.alarmDays);
}

QString balanceText(SmsGateway& gateway, const QString& user, const QString& password) {
  return gateway.balance(user, password) + QStringLiteral("条");
}
