#include "sms/app/desk_cli.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "common/gbk_fields.h"
#include "common/print_line.h"
#include "common/start_up.h"
#include "sms/desk/business_report.h"
#include "sms/desk/desk_words.h"
#include "sms/desk/member_group.h"
#include "sms/desk/message_desk.h"
#include "sms/desk/message_import.h"
#include "sms/desk/xlsx_export.h"
#include "sms/service/status_refresh.h"
#include "store/clock.h"
#include "store/config.h"
#include "store/db.h"
#include "store/gbk.h"
#include "store/vocabulary/sms.h"

namespace textpost {

namespace {

// Shared by isDeskCommand and parse. A mode added here also needs its own branch in
// runDeskCommand, where whatever is left over goes to exportList.
const QStringList kModes{QStringLiteral("--import"), QStringLiteral("--group-send"),
                         QStringLiteral("--business-report"), QStringLiteral("--export")};

// A type of its own, so that a wrong command line can end with code 2 and other errors with 1.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Options with a value and bare flags of one command line.
struct Options {
  // Empty until a mode option is met, which is also how parse notices a second one.
  QString mode;
  QString modeValue;   // --import FILE, --export live|query
  QString exportFile;  // --export ... FILE
  QString text, memberType, config, from, to;
  bool send = false;
};

Options parse(const QStringList& args) {
  Options o;
  // Takes the index by reference and moves it onto the value, so the loop goes on behind it. For
  // "--export live a.xlsx" with the option at index 1, two calls leave i at 3 and the loop
  // continues at 4. The next argument is taken as the value even if it starts with dashes.
  auto value = [&](qsizetype& i) {
    if (i + 1 >= args.size()) throw UsageError(args[i].toStdString() + " needs a value");
    return args[++i];
  };
  // Index 0 is the program itself.
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    if (kModes.contains(a)) {
      if (!o.mode.isEmpty()) throw UsageError("one of --import, --group-send, --business-report, --export at a time");
      o.mode = a;
      if (a == QLatin1String("--import")) o.modeValue = value(i);
      if (a == QLatin1String("--export")) {
        o.modeValue = value(i);
        o.exportFile = value(i);
      }
    } else if (a == QLatin1String("--text"))
      o.text = value(i);
    else if (a == QLatin1String("--member-type"))
      o.memberType = value(i);
    else if (a == QLatin1String("--config"))
      o.config = value(i);
    else if (a == QLatin1String("--from"))
      o.from = value(i);
    else if (a == QLatin1String("--to"))
      o.to = value(i);
    else if (a == QLatin1String("--send"))
      o.send = true;
    else
      throw UsageError("unknown option " + a.toStdString());
  }
  return o;
}

// An empty text means that the option was not given. A day that does not exist, such as 30
// February, is refused as well, because fromString returns an invalid date for it.
QDate dateOption(const QString& text, const QDate& def) {
  if (text.isEmpty()) return def;
  const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
  if (!d.isValid()) throw UsageError("not a date (yyyy-MM-dd): " + text.toStdString());
  return d;
}

void out(const QString& line) { common::printLine(stdout, line); }

int importFile(store::Db& db, const Options& o) {
  // Tested before the numbers file is read, so nothing is queued without a text.
  if (o.text.isEmpty()) throw UsageError("--import needs --text TEXT");
  const sms::ImportResult r = sms::importNumbers(db, sms::readNumbersFile(o.modeValue), o.text);
  out(QStringLiteral("imported %1: %2 queued, %3 skipped (not 11 bytes), %4 skipped (already queued with this text)")
          .arg(o.modeValue)
          .arg(r.queued)
          .arg(r.wrongLength)
          .arg(r.duplicates));
  return 0;
}

int groupSend(store::Db& db, const Options& o) {
  if (o.memberType.isEmpty()) throw UsageError("--group-send needs --member-type TYPE");
  if (sms::memberMessageMissing(o.text)) throw UsageError("--group-send needs --text TEXT");
  const QStringList entries = sms::membersByType(db, o.memberType);
  const int n = sms::queueGroup(db, entries, o.text);
  // Prints the count that queueGroup returned, not the number of members found.
  out(QStringLiteral("group send to %1: %2 queued").arg(o.memberType).arg(n));
  return 0;
}

// The report is generated and printed in either case; without --send the run ends there as a
// preview and queues nothing.
int businessReport(store::Db& db, const store::Clock& clock, const store::IniFile& ini, const Options& o) {
  const QStringList lines = sms::report::readTemplate(sms::report::templatePath(ini));
  const QString text = sms::report::generate(db, clock, lines);
  out(text);
  if (!o.send) return 0;
  // As the dialog refuses it: an empty report would queue messages without a text.
  if (text.isEmpty()) throw std::runtime_error(sms::report::kNoContent.toStdString());
  const QStringList recipients = sms::report::recipientsFromSetting(ini.read(QStringLiteral("smsphone")));
  // An empty list is an error rather than a success with 0 recipients, so a calling script sees
  // code 1.
  if (recipients.isEmpty()) throw std::runtime_error("smsphone lists no recipient; nothing queued");
  sms::report::queue(db, recipients, text);
  out(QStringLiteral("business report queued for %1 recipient(s): %2")
          .arg(recipients.size())
          .arg(recipients.join(QStringLiteral(", "))));
  return 0;
}

int exportList(store::Db& db, const store::Clock& clock, const Options& o) {
  // Read once, so that both defaults are the same day even if the run crosses midnight. --from
  // alone gives the range from that day to today.
  const QDate today = clock.now().date();
  sms::MessageFields f;
  f.from = dateOption(o.from, today);
  f.to = dateOption(o.to, today);
  f.state = store::sms_state::kAll;
  sms::SheetData sheet;
  QList<sms::LiveColumn> columns;
  QList<store::SmsMessage> rows;
  if (o.modeValue == QLatin1String("live")) {
    sheet.sheetName = QStringLiteral("DBGrid1");
    sheet.titles = QStringList{QStringLiteral("对象姓名"), QStringLiteral("电话号码"), QStringLiteral("发送内容"),
                               QStringLiteral("发送时间"), QStringLiteral("发送状态")};
    // Cells are matched to titles by position only, so both lists need the same length and order.
    columns = {sms::LiveName, sms::LivePhone, sms::LiveMess, sms::LiveDateTime, sms::LiveState};
    rows = sms::loadLiveList(db, {f.from, f.to, f.state});
  } else if (o.modeValue == QLatin1String("query")) {
    sheet.sheetName = QStringLiteral("DBGrid3");
    sheet.titles = QStringList{QStringLiteral("对象姓名"), QStringLiteral("电话号码"), QStringLiteral("对象类型"),
                               QStringLiteral("发送内容"), QStringLiteral("发送时间"), QStringLiteral("发送状态")};
    columns = {sms::LiveName, sms::LivePhone, sms::LiveType, sms::LiveMess, sms::LiveDateTime, sms::LiveState};
    rows = sms::searchMessages(db, f);
  } else {
    // Thrown before any file is written.
    throw UsageError("--export takes live or query, not " + o.modeValue.toStdString());
  }
  for (const store::SmsMessage& m : rows) {
    QStringList values;
    for (const sms::LiveColumn c : columns) values << sms::columnText(m, c);
    sheet.rows << values;
  }
  const int cut = sms::writeXlsx(o.exportFile, sheet);
  out(QStringLiteral("exported %1 row(s) to %2 (sheet %3)").arg(rows.size()).arg(o.exportFile, sheet.sheetName) +
      sms::cutCellsNote(cut));
  return 0;
}

}  // namespace

// Skips the program name and looks at every other argument without regard to its place; whether
// the line is well formed is left to parse.
bool isDeskCommand(const QStringList& args) {
  for (const QString& a : args.mid(1))
    if (kModes.contains(a)) return true;
  return false;
}

int runDeskCommand(const QStringList& args) {
  Options o;
  try {
    o = parse(args);
  } catch (const UsageError& e) {
    common::printLine(stderr, QStringLiteral("textpost: ") + QString::fromUtf8(e.what()));
    common::printLine(
        stderr,
        QStringLiteral(
            "usage: textpost [--config FILE] --import NUMBERS_FILE --text TEXT\n"
            "       textpost [--config FILE] --group-send --member-type TYPE|全部对象 --text TEXT\n"
            "       textpost [--config FILE] --business-report [--send]\n"
            "       textpost [--config FILE] --export live|query FILE.xlsx [--from yyyy-MM-dd] [--to yyyy-MM-dd]"));
    return 2;
  }
  // The same rule as the desk's fields: the gateway would get '?' for what GBK cannot hold.
  if (const QString refusal = common::gbkRefusal({{QStringLiteral("--text "), o.text}}); !refusal.isEmpty()) {
    common::printLine(stderr, QStringLiteral("textpost: ") + refusal);
    return 2;
  }
  QStringList configArgs;
  if (!o.config.isEmpty()) configArgs << QStringLiteral("--config") << o.config;
  const store::IniFile ini(store::configPathFromArgs(configArgs));
  store::SystemClock clock;
  try {
    std::unique_ptr<store::Db> db = common::openDatabase(ini, clock);
    if (o.mode == QLatin1String("--import")) return importFile(*db, o);
    if (o.mode == QLatin1String("--group-send")) return groupSend(*db, o);
    if (o.mode == QLatin1String("--business-report")) return businessReport(*db, clock, ini, o);
    return exportList(*db, clock, o);
  } catch (const UsageError& e) {
    common::printLine(stderr, QStringLiteral("textpost: ") + QString::fromUtf8(e.what()));
    return 2;
  } catch (const std::exception& e) {
    common::printLine(stderr, QStringLiteral("textpost %1 failed: %2").arg(o.mode, QString::fromUtf8(e.what())));
    return 1;
  }
}

}  // namespace textpost
