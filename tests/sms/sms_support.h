#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <initializer_list>
#include <thread>
#include <utility>

#include "sms/service/settings.h"

namespace store {
class IniFile;
}

// The SMS gateway stand-in as its own process on an ephemeral loopback port.
class SimProcess {
 public:
  explicit SimProcess(const QStringList& options = {});
  ~SimProcess();
  sms::GatewayAddress address() const { return {QStringLiteral("127.0.0.1"), port_}; }
  // Lines logged for accepted messages, "PHONE TEXT".
  QStringList accepted() const;

 private:
  QTemporaryDir dir_;
  QProcess process_;
  quint16 port_ = 0;
};

// A raw TCP listener on 127.0.0.1: takes one connection, keeps every byte of the request head,
// answers with fixed bytes (or never, when silent) and closes.
class RawListener {
 public:
  explicit RawListener(QByteArray response, bool silent = false);
  ~RawListener();
  quint16 port() const { return port_; }
  // The bytes received, once the exchange is over.
  QByteArray request();

 private:
  int fd_ = -1;
  quint16 port_ = 0;
  QByteArray response_;
  bool silent_;
  QByteArray received_;
  std::thread thread_;
};

// A loopback port where nothing listens.
quint16 closedPort();

// The keys on which a headless Textpost starts its send service on connectString and sends through
// the stand-in at port (0: no smsport key, the default port); more keys after them.
void writeSendingConfig(store::IniFile& ini, const QString& connectString, quint16 port,
                        std::initializer_list<std::pair<const char*, const char*>> more = {});

// A 10 ms timer on the calling (window's) thread: the longest that thread kept it waiting.
// onBeat, when given, runs at every beat (what a test checks while a call is in flight).
class ThreadBeat {
 public:
  explicit ThreadBeat(std::function<void()> onBeat = {});
  void start();
  void stop() { timer_.stop(); }
  qint64 worstGapMs() const { return worstGap_; }

 private:
  std::function<void()> onBeat_;
  QElapsedTimer since_;
  QTimer timer_;
  qint64 worstGap_ = 0;
};
