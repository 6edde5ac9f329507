#pragma once
#include <QList>
#include <QString>
#include <functional>

#include "gateway/core/context.h"
#include "gateway/core/request.h"

// One row of the command table: code, error text, and the cut of fields into its handler.
struct Command {
  QString code;
  QString errorText;  // the code in full-width digits + "号错误"
  std::function<QString(Context&, const Request&)> run;
};
using CommandTable = QList<Command>;

// Request in, reply body out; empty when the command gets no reply. "12" is answered here;
// "30", "31" and unknown codes are silent; a handler's exception becomes f0 with its error text
// and sets *commandFailed, so that the caller can roll back what the handler wrote.
QString dispatch(Context& ctx, const Request& request, const CommandTable& table, bool* commandFailed = nullptr);
