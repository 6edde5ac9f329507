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

CommandOf commandOf(const CommandTable& table, const QString& code) {
  CommandOf found;
  for (const Command& c : gatewayRows()) {
    if (c.code != code) continue;
    if (found.secretField == 0 && c.secretField > 0) found.secretField = c.secretField;
    if (!found.row && c.answer != Command::Answer::ByHandler) found.row = &c;
  }
  for (const Command& c : table) {
    if (c.code != code) continue;
    if (!found.row) found.row = &c;
    if (found.secretField == 0 && c.secretField > 0) found.secretField = c.secretField;
  }
  return found;
}

LookUp lookUpFor(Context& ctx, const Command* row, const Request& request) {
  if (!row || row->answer != Command::Answer::ByHandler || !row->lookUp) return {};
  return row->lookUp(ctx, request);
}

QString runCommand(Context& ctx, const Command* c, const Request& request, bool* commandFailed) {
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
