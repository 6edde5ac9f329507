#pragma once
#include <QDialog>

class Clock;
class Db;
namespace common {
class Operator;
}
class QPlainTextEdit;
class QPushButton;

// "导入短信": a column of mobile numbers and one text, queued as marketing messages.
class Tfmimport : public QDialog {
  Q_OBJECT
 public:
  Tfmimport(Db& db, const Clock& clock, common::Operator& op, QWidget* parent = nullptr);

 private:
  void save();

  Db& db_;
  const Clock& clock_;
  common::Operator& op_;
  QPlainTextEdit* numbers_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QPushButton* save_ = nullptr;
};
