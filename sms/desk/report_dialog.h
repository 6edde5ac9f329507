#pragma once
#include <QDialog>

class Clock;
class Db;
class IniFile;
class Operator;
class QPlainTextEdit;

// "营业短信发送": the business report message from message.txt and the day's summaries, queued
// for the phones of `smsphone`.
class Tfmyymessage : public QDialog {
  Q_OBJECT
 public:
  Tfmyymessage(Db& db, const Clock& clock, IniFile& ini, Operator& op, QWidget* parent = nullptr);

 private:
  void open();
  void generate();
  void save();
  void send();
  bool fieldsFilled();

  Db& db_;
  const Clock& clock_;
  IniFile& ini_;
  Operator& op_;
  QPlainTextEdit* recipients_ = nullptr;
  QPlainTextEdit* content_ = nullptr;
};
