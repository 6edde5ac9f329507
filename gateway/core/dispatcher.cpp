#include "gateway/core/dispatcher.h"

#include "gateway/core/reply.h"

#include "common/log.h"

QString dispatch(Context& ctx, const Request& request, const CommandTable& table, bool* commandFailed) {
  if (request.code == QLatin1String("12")) return info(QStringLiteral("场内预约技师请直接下单"));
  // The terminals' acknowledgements of reminders and technician calls are never answered.
  if (request.code == QLatin1String("30") || request.code == QLatin1String("31")) return {};
  for (const Command& c : table) {
    if (c.code != request.code) continue;
    try {
      return c.run(ctx, request);
    } catch (...) {
      qCWarning(lcRoomlink) << "command" << c.code << "failed:" << common::currentReason();
      if (commandFailed) *commandFailed = true;
      return info(c.errorText);
    }
  }
  return {};
}
