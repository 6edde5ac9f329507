#include "gateway/core/dispatcher.h"

#include "gateway/core/reply.h"

#include "common/log.h"
#include "store/db.h"

namespace gateway {

QString errorText(const QString& code) { return fullWidth(code) + QStringLiteral("号错误"); }

const CommandTable& gatewayRows() {
  static const CommandTable rows = {
      {.code = QStringLiteral("12"),
       .run = [](Context&, const Request&) { return info(QStringLiteral("场内预约技师请直接下单")); },
       .answer = Command::Answer::ByGateway},
      {.code = QStringLiteral("30"), .answer = Command::Answer::Silent},
      {.code = QStringLiteral("31"), .answer = Command::Answer::Silent},
      // The password of "09" is never written in clear, whichever handler takes the command.
      {.code = QStringLiteral("09"), .secretField = 4},
  };
  return rows;
}

const Command* findCommand(const CommandTable& table, const QString& code) {
  for (const Command& c : gatewayRows())
    if (c.code == code && c.answer != Command::Answer::ByHandler) return &c;
  for (const Command& c : table)
    if (c.code == code) return &c;
  return nullptr;
}

int secretFieldOf(const CommandTable& table, const QString& code) {
  for (const CommandTable* rows : {&gatewayRows(), &table})
    for (const Command& c : *rows)
      if (c.code == code && c.secretField > 0) return c.secretField;
  return 0;
}

void prepareRequest(Context& ctx, const Request& request, const CommandTable& table) {
  ctx.prepared.reset();
  const Command* c = findCommand(table, request.code);
  if (c && c->answer == Command::Answer::ByHandler && c->prepare) ctx.prepared = c->prepare(ctx, request);
}

QString dispatch(Context& ctx, const Request& request, const CommandTable& table, bool* commandFailed) {
  const Command* c = findCommand(table, request.code);
  if (!c || c->answer == Command::Answer::Silent || !c->run) return {};
  try {
    return c->run(ctx, request);
  } catch (...) {
    // Lost to a lock, a deadlock or the statement wait: the whole unit fails as a busy database
    // does (rolled back, nothing recorded, the terminal's repeat runs it afresh), no error reply.
    if (store::lostToWait(std::current_exception())) throw;
    qCWarning(lcRoomlink) << "command" << c->code << "failed:" << common::currentReason();
    if (commandFailed) *commandFailed = true;
    return info(errorText(c->code));
  }
}

}  // namespace gateway
