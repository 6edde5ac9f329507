#include "sms/desk/member_send_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/gbk_fields.h"
#include "sms/desk/desk_ui.h"
#include "sms/desk/desk_words.h"
#include "sms/desk/member_group.h"

namespace sms {

namespace {

QPushButton* makeButton(const QString& text, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  // Otherwise Enter in the name field could press one of the dialog's buttons.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

Tfmhysend::Tfmhysend(store::Db& db, common::Operator& op, QWidget* parent) : QDialog(parent), db_(db), op_(op) {
  setObjectName(QStringLiteral("Tfmhysend"));
  setWindowTitle(QStringLiteral("会员发送"));
  resize(640, 480);

  auto* left = new QGridLayout;
  auto* ticks = new QHBoxLayout;
  ticks->addWidget(makeButton(QStringLiteral("全选"), QStringLiteral("Button1"), this));
  ticks->addWidget(makeButton(QStringLiteral("全不选"), QStringLiteral("Button2"), this));
  ticks->addStretch(1);
  left->addLayout(ticks, 0, 0, 1, 2);
  auto* typeLabel = new QLabel(QStringLiteral("发送类型："), this);
  typeLabel->setObjectName(QStringLiteral("Label1"));
  type_ = new QComboBox(this);
  type_->setObjectName(QStringLiteral("ComboBox1"));
  type_->setEditable(true);
  auto* nameLabel = new QLabel(QStringLiteral("姓名定位："), this);
  nameLabel->setObjectName(QStringLiteral("Label2"));
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("Edit1"));
  left->addWidget(typeLabel, 1, 0);
  left->addWidget(type_, 1, 1);
  left->addWidget(nameLabel, 2, 0);
  left->addWidget(name_, 2, 1);
  members_ = new QListWidget(this);
  members_->setObjectName(QStringLiteral("CheckListBox1"));
  left->addWidget(members_, 3, 0, 1, 2);

  text_ = deskui::newMemo(this, QString::fromUtf8(kMemberMessageHint));
  text_->setObjectName(QStringLiteral("Memo1"));

  auto* top = new QHBoxLayout;
  top->addLayout(left, 1);
  top->addWidget(text_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  auto* send = makeButton(QStringLiteral("保存发送"), QStringLiteral("Button3"), this);
  auto* close = makeButton(QStringLiteral("退出"), QStringLiteral("Button4"), this);
  bottom->addWidget(send);
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(bottom);

  deskui::refillOnEntry(
      type_, [this] { return memberTypeItems(db_); }, op_, QStringLiteral("member types"));
  connect(findChild<QPushButton*>(QStringLiteral("Button1")), &QPushButton::clicked, this, [this] { tickAll(true); });
  connect(findChild<QPushButton*>(QStringLiteral("Button2")), &QPushButton::clicked, this, [this] { tickAll(false); });
  connect(type_, &QComboBox::currentTextChanged, this, [this](const QString& type) {
    try {
      showEntries(membersByType(db_, type));
    } catch (const std::exception& e) {
      deskui::showError(op_, QStringLiteral("member list by type"), e);
    }
  });
  connect(name_, &QLineEdit::textChanged, this, [this](const QString& part) {
    if (part.isEmpty()) return;
    try {
      showEntries(membersByName(db_, part));
    } catch (const std::exception& e) {
      deskui::showError(op_, QStringLiteral("member list by name"), e);
    }
  });
  connect(send, &QPushButton::clicked, this, &Tfmhysend::saveAndSend);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfmhysend::showEntries(const QStringList& entries) {
  // The ticks go with the old items. Entries ticked in an earlier lookup are therefore not sent
  // unless they are listed and ticked again.
  members_->clear();
  for (const QString& e : entries) {
    // Giving the list as parent both appends the item and hands its ownership to the list.
    auto* item = new QListWidgetItem(e, members_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
}

void Tfmhysend::tickAll(bool on) {
  for (int i = 0; i < members_->count(); ++i) members_->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void Tfmhysend::saveAndSend() {
  const QString text = text_->toPlainText();
  if (memberMessageMissing(text)) {
    op_.inform(deskword::kCaption, QStringLiteral("请输入短信内容"));
    return;
  }
  if (!common::onlyGbk(op_, deskword::kCaption, {{QStringLiteral("短信内容："), text, text_}})) return;
  QStringList ticked;
  for (int i = 0; i < members_->count(); ++i)
    if (members_->item(i)->checkState() == Qt::Checked) ticked << members_->item(i)->text();
  int written = 0;
  try {
    deskui::WorkProgress progress(this, QStringLiteral("会员群发"));
    const Progress shown = progress.callback();
    queueGroup(db_, ticked, text, [&](int done, int total) {
      written = done;
      shown(done, total);
    });
  } catch (const std::exception& e) {
    deskui::showError(op_, QStringLiteral("group send"), e, written);
    return;
  }
  op_.inform(deskword::kCaption, QStringLiteral("会员群发成功"));
  accept();
}

}  // namespace sms
