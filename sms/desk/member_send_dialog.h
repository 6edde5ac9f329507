#pragma once
#include <QDialog>

class Clock;
class Db;
namespace common {
class Operator;
}
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

// "会员发送": one text queued for the ticked members, chosen by member type or by name.
class Tfmhysend : public QDialog {
  Q_OBJECT
 public:
  Tfmhysend(Db& db, const Clock& clock, common::Operator& op, QWidget* parent = nullptr);

 private:
  void showEntries(const QStringList& entries);
  void tickAll(bool on);
  void saveAndSend();

  Db& db_;
  const Clock& clock_;
  common::Operator& op_;
  QComboBox* type_ = nullptr;
  QLineEdit* name_ = nullptr;
  QListWidget* members_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
};
