#include "sms/desk/send_settings_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "common/gbk_fields.h"
#include "common/log.h"
#include "sms/desk/desk_ui.h"
#include "sms/desk/desk_words.h"
#include "sms/desk/send_settings.h"
#include "sms/service/gateway_client.h"

namespace sms {

Tfmsendset::Tfmsendset(store::IniFile& ini, SmsGateway& gateway, common::Operator& op, QString keyFile, QWidget* parent)
    : QDialog(parent), ini_(ini), gateway_(gateway), op_(op), keyFile_(std::move(keyFile)) {
  setObjectName(QStringLiteral("Tfmsendset"));
  setWindowTitle(QStringLiteral("短信发送设置"));
  auto* grid = new QGridLayout;
  int labelNumber = 1;
  QString lastLabel;
  auto label = [&](const QString& text, int row, int col) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QStringLiteral("Label%1").arg(labelNumber++));
    grid->addWidget(l, row, col);
    lastLabel = text;
  };
  auto edit = [&](const QString& name, int row, QString SmsSettings::*field) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    grid->addWidget(e, row, 1);
    texts_.append({field, e});
    labels_.insert(e, lastLabel);
    return e;
  };
  label(QStringLiteral("账号："), 0, 0);
  user_ = edit(QStringLiteral("Edit1"), 0, &SmsSettings::user);
  label(QStringLiteral("密码："), 1, 0);
  password_ = edit(QStringLiteral("Edit2"), 1, &SmsSettings::password);
  password_->setEchoMode(QLineEdit::Password);
  label(QStringLiteral("产品ID："), 2, 0);
  productId_ = edit(QStringLiteral("Edit3"), 2, &SmsSettings::productId);
  label(QStringLiteral("短信签名："), 3, 0);
  signature_ = edit(QStringLiteral("Edit4"), 3, &SmsSettings::signature);
  label(QStringLiteral("签名字符前后用【】标记"), 4, 1);
  autoSend_ = new QCheckBox(QStringLiteral("开机自动启动服务"), this);
  autoSend_->setObjectName(QStringLiteral("CheckBox1"));
  onlyMarketing_ = new QCheckBox(QStringLiteral("只发营销短信"), this);
  onlyMarketing_->setObjectName(QStringLiteral("CheckBox2"));
  boxes_ = {{&SmsSettings::autoSend, autoSend_}, {&SmsSettings::onlyMarketing, onlyMarketing_}};
  grid->addWidget(autoSend_, 5, 1);
  grid->addWidget(onlyMarketing_, 6, 1);
  label(QStringLiteral("短信余额少于"), 7, 0);
  alarmCount_ = edit(QStringLiteral("Edit5"), 7, &SmsSettings::alarmCount);
  label(QStringLiteral("告警"), 7, 2);
  label(QStringLiteral("接收电话："), 8, 0);
  alarmPhone_ = edit(QStringLiteral("Edit6"), 8, &SmsSettings::alarmPhone);
  label(QStringLiteral("提醒频率："), 9, 0);
  alarmDays_ = edit(QStringLiteral("Edit7"), 9, &SmsSettings::alarmDays);
  label(QStringLiteral("天1次"), 9, 2);
  for (QLineEdit* e : {alarmCount_, alarmPhone_, alarmDays_}) deskui::acceptDigitsOnly(e, op_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  const char* texts[] = {"余额查询", "保存", "退出"};
  QPushButton* b[3];
  for (int i = 0; i < 3; ++i) {
    b[i] = new QPushButton(QString::fromUtf8(texts[i]), this);
    b[i]->setObjectName(QStringLiteral("Button%1").arg(i + 1));
    b[i]->setAutoDefault(false);
    buttons->addWidget(b[i]);
  }
  balanceButton_ = b[0];
  connect(b[0], &QPushButton::clicked, this, &Tfmsendset::queryBalance);
  connect(b[1], &QPushButton::clicked, this, &Tfmsendset::save);
  connect(b[2], &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  const SendSettingsValues v = loadSendSettings(ini_, keyFile_);
  if (!v.problem.isEmpty()) qCWarning(lcTextpost).noquote() << v.problem;
  for (const auto& [field, e] : texts_) e->setText(v.*field);
  for (const auto& [field, box] : boxes_) box->setChecked(v.*field);
}

void Tfmsendset::save() {
  QList<common::TypedText> typed;
  for (const auto& [field, e] : texts_) typed.append({labels_.value(e), e->text(), e});
  if (!common::onlyGbk(op_, deskword::kCaption, typed)) return;
  SendSettingsValues v;
  for (const auto& [field, e] : texts_) v.*field = e->text();
  for (const auto& [field, box] : boxes_) v.*field = box->isChecked();
  try {
    saveSendSettings(ini_, v, keyFile_);
  } catch (const std::exception& e) {
    deskui::showError(op_, QStringLiteral("send settings save"), e);
    return;
  }
  op_.inform(deskword::kCaption, QStringLiteral("设置保存成功，请重启系统"));
}

void Tfmsendset::queryBalance() {
  if (balanceCall_.inFlight()) return;
  if (!common::onlyGbk(
          op_, deskword::kCaption,
          {{labels_.value(user_), user_->text(), user_}, {labels_.value(password_), password_->text(), password_}}))
    return;
  balanceButton_->setEnabled(false);
  balanceReply_.clear();
  balanceFailure_ = nullptr;
  balanceCall_.start(
      [this, gw = &gateway_, user = user_->text(), password = password_->text()] {
        try {
          balanceReply_ = balanceText(*gw, user, password);
        } catch (...) {
          balanceFailure_ = std::current_exception();
        }
      },
      [this] { balanceAnswered(); });
}

void Tfmsendset::balanceAnswered() {
  // Done for success and failure alike, or one failed query would leave the button dead.
  balanceButton_->setEnabled(true);
  if (!balanceFailure_) {
    op_.inform(deskui::plainCaption(), balanceReply_);
    return;
  }
  try {
    // Rethrowing is how the type and text of a stored exception are got back, so that showError
    // can be given the real error.
    std::rethrow_exception(balanceFailure_);
  } catch (const std::exception& e) {
    deskui::showError(op_, QStringLiteral("balance query"), e);
  } catch (...) {
    // Something thrown that is no std::exception has no text to show, hence a fixed reason.
    deskui::showError(op_, QStringLiteral("balance query"), std::runtime_error("the query failed without a reason"));
  }
}

}  // namespace sms
