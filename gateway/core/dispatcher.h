#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <any>
#include <functional>

#include "gateway/core/context.h"
#include "gateway/core/request.h"

namespace gateway {

// What a command must fetch over the network before its unit of work (the head-office member
// lookup): run on a worker thread while its datagram waits and the other terminals are answered.
// It holds nothing of the gateway's (no Context, no Db): it opens and closes its own connection on
// that thread. It never throws; its result reaches the command as Request::lookedUp.
using LookUp = std::function<std::any()>;

// One row of the command table: the code, the cut of fields into its handler, and what the
// gateway must know of the code besides. A row written {code, handler} is an ordinary command.
struct Command {
  enum class Answer {
    ByHandler,  // the handler's reply; a handler's exception becomes f0 with errorText(code)
    ByGateway,  // answered by the gateway itself with a fixed reply, whatever the table holds
    Silent,     // never answered (the terminals' acknowledgements), whatever the table holds
  };
  QString code;
  std::function<QString(Context&, const Request&)> run = {};
  Answer answer = Answer::ByHandler;
  // The argument field (from 1) a terminal sends a secret in: the exchange record keeps its
  // digest and the console shows stars. 0: the request carries none.
  int secretField = 0;
  // On the main thread, after the replay check: the look-up this request needs before its unit, or
  // an empty LookUp when none. It may read the database but must not write.
  std::function<LookUp(Context&, const Request&)> lookUp = {};
};
using CommandTable = QList<Command>;

// The error reply text of a code: its full-width digits + "号错误" ("02" -> "０２号错误").
QString errorText(const QString& code);

// The rows the gateway answers itself or keeps silent, and the secret a code carries; they come
// before any table's rows.
const CommandTable& gatewayRows();

// What the rows say of a code, found in one walk: the row answering it (the gateway's own first,
// then the table's; null when none) and the argument field its secret travels in (0 when none).
struct CommandOf {
  const Command* row = nullptr;
  int secretField = 0;
};
CommandOf commandOf(const CommandTable& table, const QString& code);

// The row answering code; null when none.
inline const Command* findCommand(const CommandTable& table, const QString& code) { return commandOf(table, code).row; }

// The look-up the request's row needs before its unit (see Command::lookUp); empty when none.
LookUp lookUpFor(Context& ctx, const Command* row, const Request& request);

// Request in, reply body out, by the row already found for it (null: no row, no reply); empty
// when the command gets no reply. A handler's exception becomes f0 with errorText(code) and sets
// *commandFailed, so that the caller can roll back what the handler wrote.
QString runCommand(Context& ctx, const Command* row, const Request& request, bool* commandFailed = nullptr);

// The same, finding the row in the table first.
inline QString dispatch(Context& ctx, const Request& request, const CommandTable& table,
                        bool* commandFailed = nullptr) {
  return runCommand(ctx, findCommand(table, request.code), request, commandFailed);
}

}  // namespace gateway
