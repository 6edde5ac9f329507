#pragma once
#include <QHash>

#include "gateway/core/console.h"
#include "gateway/core/settings.h"
#include "store/clock.h"
#include "store/db.h"
#include "common/operator.h"

// What a terminal command handler gets: the one connection, the clock, the settings, the console.
struct Context {
  Context(Db& db, const Clock& clock, const GatewaySettings& settings, Console& console, common::Operator* op = nullptr)
      : db(db), clock(clock), settings(settings), console(console), op(op) {}

  Db& db;
  const Clock& clock;
  const GatewaySettings& settings;
  Console& console;
  // Boxes for the operator (a window, or the headless log); null where nobody watches.
  common::Operator* op;
  // Per bill, the phone the latest checkout verification code went to. Held in memory only: after
  // a restart the member asks for a new code.
  QHash<QString, QString> pendingVerification;

  // Local clock as "yyyy-MM-dd HH:mm:ss".
  QString nowText() const { return dateTimeText(clock.now()); }
};
