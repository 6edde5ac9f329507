#pragma once
#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <exception>
#include <utility>

#include "common/background_call.h"
#include "sms/service/settings.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace store {
class IniFile;
}  // namespace store

namespace common {
class Operator;
}

namespace sms {

class SmsGateway;

// "短信发送设置": the gateway account, signature, service switches and balance alarm of connect.ini.
class Tfmsendset : public QDialog {
  Q_OBJECT
 public:
  Tfmsendset(store::IniFile& ini, SmsGateway& gateway, common::Operator& op, QString keyFile,
             QWidget* parent = nullptr);
  bool balanceInFlight() const { return balanceCall_.inFlight(); }

 private:
  void save();
  // Asks the gateway on a thread of its own, so that the window answers while a slow gateway is
  // waited on; the answer's box comes from balanceAnswered, on this thread.
  void queryBalance();
  void balanceAnswered();

  store::IniFile& ini_;
  SmsGateway& gateway_;
  common::Operator& op_;
  QString keyFile_;
  QLineEdit* user_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLineEdit* productId_ = nullptr;
  QLineEdit* signature_ = nullptr;
  QCheckBox* autoSend_ = nullptr;
  QCheckBox* onlyMarketing_ = nullptr;
  QLineEdit* alarmCount_ = nullptr;
  QLineEdit* alarmPhone_ = nullptr;
  QLineEdit* alarmDays_ = nullptr;
  // Each control with the field it shows; the keys and their forms come from sms::kSmsSettingTable.
  QList<std::pair<QString SmsSettings::*, QLineEdit*>> texts_;
  QList<std::pair<bool SmsSettings::*, QCheckBox*>> boxes_;
  QHash<const QLineEdit*, QString> labels_;  // each text field's label, to name it when refused
  QPushButton* balanceButton_ = nullptr;
  // Closing the dialog waits for a query in flight: it uses the gateway the dialog was given.
  common::BackgroundCall balanceCall_;
  QString balanceReply_;               // written by the query's thread, read after it has finished
  std::exception_ptr balanceFailure_;  // likewise
};

}  // namespace sms
