#pragma once

namespace gateway {

struct Context;
class TerminalSender;

// The 20-second tick while collection is on: service-end reminders to the rooms, one queued device
// command from zy_yycmd, and the room lights when door-light control is on and nothing else went
// out in the tick. Device commands go through the sender (the gateway's listening socket).
class ReminderTick {
 public:
  ReminderTick(Context& ctx, TerminalSender& sender) : ctx_(ctx), sender_(sender) {}

  // One tick. A database or network error ends it there and is thrown; marks already set stay set.
  void tick();

  // The steps, each on its own; the first two return whether they had something to send.
  bool remindRooms();
  bool sendQueuedCommand();
  void refreshLights();

 private:
  Context& ctx_;
  TerminalSender& sender_;
};

}  // namespace gateway
