#pragma once
#include <QHash>
#include <QList>
#include <utility>

#include "common/operator.h"
#include "gateway/core/console.h"
#include "gateway/core/settings.h"
#include "store/clock.h"
#include "store/db.h"

namespace gateway {

// What a terminal command handler gets: the one connection, the clock, the settings, the console.
struct Context {
  Context(store::Db& db, const store::Clock& clock, const GatewaySettings& settings, Console& console,
          common::Operator* op = nullptr)
      : db(db), clock(clock), settings(settings), console(console), op(op) {}

  store::Db& db;
  const store::Clock& clock;
  const GatewaySettings& settings;
  Console& console;
  // Boxes for the operator (a window, or the headless log); null where nobody watches.
  common::Operator* op;
  // Per bill, the phone the latest checkout verification code went to. Held in memory only: after
  // a restart the member asks for a new code.
  QHash<QString, QString> pendingVerification;

  // What the operator must be told. Nothing waits inside a unit of work: a command or a tick
  // collects its boxes here and whoever runs the unit shows them after the commit (and the reply).
  struct Notice {
    QString caption, text;
    common::Operator::Icon icon;
  };
  QList<Notice> notices;
  void tell(const QString& caption, const QString& text, common::Operator::Icon icon) {
    notices.append({caption, text, icon});
  }
  // Shows the collected boxes, oldest first, and forgets them; only outside a unit of work.
  void showNotices() {
    const QList<Notice> shown = std::exchange(notices, {});
    if (!op) return;
    for (const Notice& n : shown) op->inform(n.caption, n.text, n.icon);
  }

  // Local clock as "yyyy-MM-dd HH:mm:ss".
  QString nowText() const { return store::dateTimeText(clock.now()); }
};

}  // namespace gateway
