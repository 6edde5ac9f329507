#pragma once
#include <QObject>
#include <cstdio>

#include "common/operator.h"
#include "sms/service/service.h"

namespace textpost {

// Textpost without windows: the same service; the headless operator answers its questions and
// every outcome is written to standard output as a line.
class HeadlessRunner : public QObject {
  Q_OBJECT
 public:
  HeadlessRunner(Db& db, const Clock& clock, IniFile& ini, SmsSettings settings, SmsGateway& gateway,
                 common::Operator& op, std::FILE* out = stdout, QObject* parent = nullptr);

  void startUp();
  TextpostService& service() { return service_; }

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

}  // namespace textpost
