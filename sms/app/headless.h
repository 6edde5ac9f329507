#pragma once
#include <QObject>
#include <cstdio>

#include "common/operator.h"
#include "sms/service/service.h"

// Textpost without windows: the same service; questions take their safe default and every box,
// question and outcome is written to standard output as a line.
class HeadlessRunner : public QObject, public common::Operator {
  Q_OBJECT
 public:
  HeadlessRunner(Db& db, const Clock& clock, IniFile& ini, SmsSettings settings, SmsGateway& gateway,
                 std::FILE* out = stdout, QObject* parent = nullptr);

  void startUp();
  TextpostService& service() { return service_; }

  // Keeps the waiting messages: deleting is never done without a person to ask.
  bool confirm(const QString& caption, const QString& text, Icon icon = Icon::Question) override;
  void inform(const QString& caption, const QString& text, Icon icon = Icon::Information) override;

 private:
  void line(const QString& text);
  void onDispatched(const DispatchResult& r);
  void onBalance(const BalanceResult& r);
  void onCounts(const StatusCounts& c);

  std::FILE* out_;
  TextpostService service_;
  bool gatewayDown_ = false;
  bool countsShown_ = false;
  StatusCounts lastCounts_;
};
