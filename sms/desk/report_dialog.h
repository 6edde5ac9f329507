#pragma once
#include <QDialog>

class QPlainTextEdit;

namespace store {
class Clock;
class Db;
class IniFile;
}  // namespace store

namespace common {
class Operator;
}

namespace sms {

// "营业短信发送": the business report message from message.txt and the day's summaries, queued
// for the phones of `smsphone`.
class Tfmyymessage : public QDialog {
  Q_OBJECT
 public:
  Tfmyymessage(store::Db& db, const store::Clock& clock, store::IniFile& ini, common::Operator& op,
               QWidget* parent = nullptr);

 private:
  void open();
  void generate();
  void save();
  void send();
  bool fieldsFilled();
  // Recipients and content hold only what GBK can carry; else the operator is told.
  bool typedTextsFit();

  store::Db& db_;
  const store::Clock& clock_;
  store::IniFile& ini_;
  common::Operator& op_;
  QPlainTextEdit* recipients_ = nullptr;
  QPlainTextEdit* content_ = nullptr;
};

}  // namespace sms
