#pragma once
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace store {
class Db;
}  // namespace store

namespace common {
class Operator;
}

namespace sms {

// "导入短信": a column of mobile numbers and one text, queued as marketing messages.
class Tfmimport : public QDialog {
  Q_OBJECT
 public:
  Tfmimport(store::Db& db, common::Operator& op, QWidget* parent = nullptr);

 public:
  // "读取文件": the numbers field filled from a numbers file (GBK or UTF-8, see readNumbersFile);
  // a file that cannot be taken is reported and leaves the field as it was.
  void loadNumbersFile(const QString& path);

 private:
  void save();

  store::Db& db_;
  common::Operator& op_;
  QPlainTextEdit* numbers_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QPushButton* save_ = nullptr;
};

}  // namespace sms
