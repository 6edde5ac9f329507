#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

namespace store {

class Db;

// A command queued for a room terminal (a row of zy_yycmd).
struct QueuedCommand {
  QString id;        // fid
  QString roomCode;  // fh
  QString command;   // fcmd
};

// zy_yycmd: commands waiting to be sent to room terminals; flage "否" until sent.
class TerminalCommands {
 public:
  explicit TerminalCommands(Db& db) : db_(db) {}

  void queue(const QString& roomCode, const QString& command, const QDateTime& at);
  // The oldest command not sent yet.
  std::optional<QueuedCommand> oldestUnsent();
  void markSent(const QString& id);

 private:
  Db& db_;
};

}  // namespace store
