/*
 * Keeps a first-in, first-out queue in zy_yycmd: queue adds a command, oldestUnsent reads the next
 * one, and markSent takes it out of the running.
 */
#include "store/tables/terminal_commands.h"

#include "store/db.h"
#include "store/vocabulary/flags.h"

namespace store {

void TerminalCommands::queue(const QString& roomCode, const QString& command, const QDateTime& at) {
  db_.exec(QStringLiteral("insert into zy_yycmd (fh, fcmd, fdatetime, flage) values (?, ?, ?, ?)"),
           {roomCode, command, at, flag::kNo});
}

// Reading does not reserve the command: the same one comes back until markSent is called with its
// id, so a command never marked holds up those behind it.
std::optional<QueuedCommand> TerminalCommands::oldestUnsent() {
  // By fid, so queued commands go out in the order they were queued.
  const QList<Row> r =
      db_.rows(db_.dialect().selectFirst(1, QStringLiteral("fid, fh, fcmd from zy_yycmd where flage=? order by fid")),
               {flag::kNo});
  if (r.isEmpty()) return std::nullopt;
  return QueuedCommand{r.first().value(0), r.first().value(1), r.first().value(2)};
}

void TerminalCommands::markSent(const QString& id) {
  db_.exec(QStringLiteral("update zy_yycmd set flage=? where fid=?"), {flag::kYes, id});
}

}  // namespace store
