#pragma once
#include "gateway/core/console.h"
#include "gateway/core/settings.h"
#include "store/clock.h"
#include "store/db.h"

// What a terminal command handler gets: the one connection, the clock, the settings, the console.
struct Context {
  Db& db;
  const Clock& clock;
  const GatewaySettings& settings;
  Console& console;

  // Local clock as "yyyy-MM-dd HH:mm:ss".
  QString nowText() const { return dateTimeText(clock.now()); }
};
