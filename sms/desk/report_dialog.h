#pragma once
#include <QDialog>

class Clock;
class Db;
class IniFile;
namespace common {
class Operator;
}
class QPlainTextEdit;

// "营业短信发送": the business report message from message.txt and the day's summaries, queued
// for the phones of `smsphone`.
class Tfmyymessage : public QDialog {
  Q_OBJECT
 public:
  Tfmyymessage(Db& db, const Clock& clock, IniFile& ini, common::Operator& op, QWidget* parent = nullptr);

 private:
  void open();
  void generate();
  void save();
  void send();
  bool fieldsFilled();

  Db& db_;
  const Clock& clock_;
  IniFile& ini_;
  common::Operator& op_;
  QPlainTextEdit* recipients_ = nullptr;
  QPlainTextEdit* content_ = nullptr;
};
