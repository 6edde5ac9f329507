#pragma once
#include <QString>
#include <QStringList>

namespace store {
class Clock;
class Db;
class IniFile;
}  // namespace store

namespace sms {

// The business report message: template file message.txt beside connect.ini (GBK, one entry a
// line), recipients in connect.ini `smsphone`, each followed by ",".
namespace report {

// The refusal of a send without content.
inline const QString kNoContent = QStringLiteral("请先录入发送内容模板");

// message.txt in the folder of the connect.ini in use.
QString templatePath(const store::IniFile& ini);
// The file's lines; throws std::runtime_error when it cannot be read.
QStringList readTemplate(const QString& path);
// Replaces the file with the lines, CR LF after each; throws std::runtime_error when it cannot be written.
void writeTemplate(const QString& path, const QStringList& lines);

// `smsphone` split at each ","; a last part without a final comma counts too, an empty one does not.
QStringList recipientsFromSetting(const QString& smsphone);
// Every line followed by ",", empty lines included.
QString recipientsSetting(const QStringList& lines);

// From start to end, "yyyy-MM-dd HH:mm:ss".
struct Window {
  QString start;
  QString end;
};
// zy_dm's day start and end times on the days the server's hour picks (0 to 7: the day before).
Window businessWindow(store::Db& db, const store::Clock& clock);
// yyyy-MM-dd: yesterday before 07:00 local time, else today.
QString reportDate(const store::Clock& clock);
// Customers of the window: quantity times zy_sp.fzsdw over technician services; "0" when none.
QString customerCount(store::Db& db, const Window& w);
// The whole generation: window, summary, date, then the template walk.
QString generate(store::Db& db, const store::Clock& clock, const QStringList& templateLines);

// Queues `content` for every recipient line (empty ones too) as a "营业短信" on the notification
// product, in one transaction. Returns the rows queued.
int queue(store::Db& db, const QStringList& recipients, const QString& content);

}  // namespace report

}  // namespace sms
