#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace store {
class Db;
}  // namespace store

namespace common {
class Operator;
}

namespace sms {

// "会员发送": one text queued for the ticked members, chosen by member type or by name.
class Tfmhysend : public QDialog {
  Q_OBJECT
 public:
  Tfmhysend(store::Db& db, common::Operator& op, QWidget* parent = nullptr);

 private:
  void showEntries(const QStringList& entries);
  void tickAll(bool on);
  void saveAndSend();

  store::Db& db_;
  common::Operator& op_;
  QComboBox* type_ = nullptr;
  QLineEdit* name_ = nullptr;
  QListWidget* members_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
};

}  // namespace sms
