#pragma once
#include <QString>

namespace store {
class Db;
}
namespace sms {
struct SmsSettings;
}

namespace textpost {

// What a running Textpost does, for systemd's STATUS and textpost --status:
// "sending, 3 waiting, balance 1000" (the balance once it has been asked).
QString sendingStatus(int waiting, const QString& balance = {});
// Why a Textpost with these settings does not send, or an empty text when it does.
QString notSendingReason(const sms::SmsSettings& settings);
// The waiting messages of every day.
int waitingMessages(store::Db& db);

struct Health {
  bool healthy = false;
  QString line;  // the status line, or why it is not healthy
};
// A queue whose oldest waiting message has waited longer than this, with nothing sent or failed
// for as long, does not move: ten minutes is hundreds of times the one-a-second rhythm and its
// retries, yet far short of what a parlour notices by itself.
inline constexpr int kStuckAfterMinutes = 10;

// textpost --status: from the lock (does a copy run), connect.ini (can it send) and the database
// (is the queue moving, see kStuckAfterMinutes).
Health textpostHealth(store::Db& db, const sms::SmsSettings& settings, bool copyRunning, const QString& lockPath);

}  // namespace textpost
