#include "sms/desk/report_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/gbk_fields.h"
#include "sms/desk/business_report.h"
#include "sms/desk/desk_ui.h"
#include "sms/desk/desk_words.h"
#include "sms/desk/message_import.h"
#include "store/config.h"

namespace sms {

namespace {

QPlainTextEdit* groupedMemo(const QString& title, const QString& group, const QString& memo, QWidget* parent,
                            QGroupBox** box) {
  *box = new QGroupBox(title, parent);
  (*box)->setObjectName(group);
  auto* edit = deskui::newMemo(*box);
  edit->setObjectName(memo);
  auto* l = new QVBoxLayout(*box);
  l->addWidget(edit);
  return edit;
}

}  // namespace

Tfmyymessage::Tfmyymessage(store::Db& db, const store::Clock& clock, store::IniFile& ini, common::Operator& op,
                           QWidget* parent)
    : QDialog(parent), db_(db), clock_(clock), ini_(ini), op_(op) {
  setObjectName(QStringLiteral("Tfmyymessage"));
  setWindowTitle(QStringLiteral("营业短信发送"));
  resize(620, 420);
  QGroupBox* left = nullptr;
  QGroupBox* right = nullptr;
  recipients_ =
      groupedMemo(QStringLiteral("发送对象"), QStringLiteral("GroupBox1"), QStringLiteral("Memo1"), this, &left);
  content_ =
      groupedMemo(QStringLiteral("发送内容"), QStringLiteral("GroupBox2"), QStringLiteral("Memo2"), this, &right);
  auto* fields = new QHBoxLayout;
  fields->addWidget(left, 1);
  fields->addWidget(right, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  // The order of this table sets the place of the buttons and their object names, Button1 to
  // Button3; the exit button follows as Button4.
  const struct {
    const char* text;
    void (Tfmyymessage::*slot)();
  } commands[] = {{"自动生成", &Tfmyymessage::generate}, {"保存", &Tfmyymessage::save}, {"发送", &Tfmyymessage::send}};
  int number = 1;
  for (const auto& c : commands) {
    auto* b = new QPushButton(QString::fromUtf8(c.text), this);
    b->setObjectName(QStringLiteral("Button%1").arg(number++));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then set
    // one off.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, c.slot);
    buttons->addWidget(b);
  }
  auto* close = new QPushButton(QStringLiteral("退出"), this);
  close->setObjectName(QStringLiteral("Button4"));
  close->setAutoDefault(false);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields, 1);
  layout->addLayout(buttons);
  // Comes last because it writes to the two memos created above.
  open();
}

void Tfmyymessage::open() {
  try {
    const QString phones = ini_.read(QStringLiteral("smsphone"));
    // Read before either memo is touched: if the template cannot be read, both stay empty.
    const QStringList lines = report::readTemplate(report::templatePath(ini_));
    content_->setPlainText(lines.join(QLatin1Char('\n')));
    recipients_->setPlainText(report::recipientsFromSetting(phones).join(QLatin1Char('\n')));
  } catch (const std::exception& e) {
    deskui::showError(op_, QStringLiteral("business report open"), e);
  }
}

void Tfmyymessage::generate() {
  // Cleared ahead of the reading, so that after a failure no earlier report is left to be mistaken
  // for a new one.
  content_->clear();
  try {
    const QStringList lines = report::readTemplate(report::templatePath(ini_));
    // The raw template is shown first; should the next line throw, the operator still has its text
    // to work on.
    content_->setPlainText(lines.join(QLatin1Char('\n')));
    content_->setPlainText(report::generate(db_, clock_, lines));
  } catch (const std::exception& e) {
    deskui::showError(op_, QStringLiteral("business report"), e);
  }
}

// Gate shared by save and send. The phones are tested first, so with both memos empty just that
// message appears. Only a completely empty memo is refused: a single space or line break counts as
// filled.
bool Tfmyymessage::fieldsFilled() {
  if (recipients_->toPlainText().isEmpty()) {
    op_.inform(deskword::kInfoCaption, QStringLiteral("请先录入发送对象"));
    return false;
  }
  if (content_->toPlainText().isEmpty()) {
    op_.inform(deskword::kInfoCaption, report::kNoContent);
    return false;
  }
  return true;
}

bool Tfmyymessage::typedTextsFit() {
  // message.txt, connect.ini and the SMS gateway are GBK.
  return common::onlyGbk(op_, deskword::kInfoCaption,
                         {{QStringLiteral("发送对象："), recipients_->toPlainText(), recipients_},
                          {QStringLiteral("发送内容："), content_->toPlainText(), content_}});
}

void Tfmyymessage::save() {
  if (!fieldsFilled()) return;
  if (!typedTextsFit()) return;
  try {
    report::writeTemplate(report::templatePath(ini_), splitLines(content_->toPlainText()));
    ini_.write(QStringLiteral("smsphone"), report::recipientsSetting(splitLines(recipients_->toPlainText())));
  } catch (const std::exception& e) {
    deskui::showError(op_, QStringLiteral("business report save"), e);
    return;
  }
  op_.inform(deskword::kInfoCaption, QStringLiteral("保存成功！"));
}

void Tfmyymessage::send() {
  if (!fieldsFilled() || !typedTextsFit()) return;
  try {
    report::queue(db_, splitLines(recipients_->toPlainText()), content_->toPlainText());
  } catch (const std::exception& e) {
    deskui::showError(op_, QStringLiteral("business report send"), e);
    return;
  }
  op_.inform(deskword::kInfoCaption, QStringLiteral("短信保存成功，正在发送"));
}

}  // namespace sms
