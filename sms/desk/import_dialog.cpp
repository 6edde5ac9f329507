#include "sms/desk/import_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/file_chooser.h"
#include "common/gbk_fields.h"
#include "sms/desk/desk_ui.h"
#include "sms/desk/desk_words.h"
#include "sms/desk/message_import.h"

namespace sms {

Tfmimport::Tfmimport(store::Db& db, common::Operator& op, QWidget* parent) : QDialog(parent), db_(db), op_(op) {
  setObjectName(QStringLiteral("Tfmimport"));
  setWindowTitle(QStringLiteral("导入短信"));
  resize(460, 520);
  auto* layout = new QVBoxLayout(this);
  numbers_ = deskui::newMemo(this);
  numbers_->setObjectName(QStringLiteral("Memo1"));
  layout->addWidget(numbers_, 3);
  auto* label = new QLabel(QStringLiteral("短信内容："), this);
  label->setObjectName(QStringLiteral("Label1"));
  layout->addWidget(label);
  text_ = deskui::newMemo(this);
  text_->setObjectName(QStringLiteral("Memo2"));
  layout->addWidget(text_, 1);
  auto* buttons = new QHBoxLayout;
  auto* load = new QPushButton(QStringLiteral("读取文件"), this);
  load->setObjectName(QStringLiteral("Button3"));
  load->setAutoDefault(false);
  buttons->addWidget(load);
  buttons->addStretch(1);
  save_ = new QPushButton(QStringLiteral("保存"), this);
  save_->setObjectName(QStringLiteral("Button1"));
  auto* close = new QPushButton(QStringLiteral("退出"), this);
  close->setObjectName(QStringLiteral("Button2"));
  save_->setAutoDefault(false);
  close->setAutoDefault(false);
  buttons->addWidget(save_);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(save_, &QPushButton::clicked, this, &Tfmimport::save);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(load, &QPushButton::clicked, this, [this] {
    const QString path = common::chooseFileToRead(this, QStringLiteral("读取号码文件"),
                                                  QStringLiteral("文本文件 (*.txt *.csv);;所有文件 (*)"));
    if (!path.isEmpty()) loadNumbersFile(path);
  });
}

void Tfmimport::loadNumbersFile(const QString& path) {
  try {
    // One line a number; CR LF would otherwise show as an empty line between two numbers.
    numbers_->setPlainText(splitLines(readNumbersFile(path)).join(QLatin1Char('\n')));
  } catch (const std::exception& e) {
    deskui::showError(op_, QStringLiteral("numbers file"), e);
  }
}

void Tfmimport::save() {
  const QString numbers = numbers_->toPlainText();
  const QString text = text_->toPlainText();
  if (numbers.isEmpty() || text.isEmpty()) return;
  if (!common::onlyGbk(op_, deskword::kCaption,
                       {{QStringLiteral("号码："), numbers, numbers_}, {QStringLiteral("短信内容："), text, text_}}))
    return;
  save_->setEnabled(false);
  int written = 0;
  try {
    deskui::WorkProgress progress(this, QStringLiteral("导入短信"));
    const Progress shown = progress.callback();
    importNumbers(db_, numbers, text, [&](int done, int total) {
      written = done;
      shown(done, total);
    });
  } catch (const std::exception& e) {
    // "保存" stays off until the dialog is opened again: the batches before are queued already.
    deskui::showError(op_, QStringLiteral("import"), e, written);
    return;
  }
  op_.inform(deskui::plainCaption(), QStringLiteral("短信导入成功"));
  save_->setEnabled(true);
}

}  // namespace sms
