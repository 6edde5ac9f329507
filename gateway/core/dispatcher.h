#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <any>
#include <functional>

#include "gateway/core/context.h"
#include "gateway/core/request.h"

namespace gateway {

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
  // Run before the command's unit of work, outside any transaction: fetches what would otherwise
  // wait on the network with the database's write lock held (the head-office member lookup). Its
  // result reaches the handler as Context::prepared. It must not write and never throws.
  std::function<std::any(Context&, const Request&)> prepare = {};
};
using CommandTable = QList<Command>;

// The error reply text of a code: its full-width digits + "号错误" ("02" -> "０２号错误").
QString errorText(const QString& code);

// The rows the gateway answers itself or keeps silent, and the secret a code carries; they come
// before any table's rows.
const CommandTable& gatewayRows();

// The row answering code: the gateway's own first, then the table's; null when none.
const Command* findCommand(const CommandTable& table, const QString& code);

// The argument field of code that carries a secret (gateway rows, then the table); 0 when none.
int secretFieldOf(const CommandTable& table, const QString& code);

// The request's prepare step (see Command::prepare) into ctx.prepared; empty when it has none.
void prepareRequest(Context& ctx, const Request& request, const CommandTable& table);

// Request in, reply body out; empty when the command gets no reply or the code is unknown. A
// handler's exception becomes f0 with errorText(code) and sets *commandFailed, so that the caller
// can roll back what the handler wrote.
QString dispatch(Context& ctx, const Request& request, const CommandTable& table, bool* commandFailed = nullptr);

}  // namespace gateway
