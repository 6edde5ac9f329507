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
  HeadlessRunner(store::Db& db, const store::Clock& clock, store::IniFile& ini, sms::SmsSettings settings,
                 sms::SmsGateway& gateway, common::Operator& op, std::FILE* out = stdout, QObject* parent = nullptr);

  void startUp();
  sms::TextpostService& service() { return service_; }

 private:
  void line(const QString& text);
  void onDispatched(const sms::DispatchResult& r);
  void onBalance(const sms::BalanceResult& r);
  void onCounts(const sms::StatusCounts& c);

  std::FILE* out_;
  sms::TextpostService service_;
  bool gatewayDown_ = false;
  bool countsShown_ = false;
  sms::StatusCounts lastCounts_;
};

}  // namespace textpost
