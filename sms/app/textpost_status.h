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
// textpost --status: from the lock (does a copy run), connect.ini (can it send) and the database.
Health textpostHealth(store::Db& db, const sms::SmsSettings& settings, bool copyRunning, const QString& lockPath);

}  // namespace textpost
