/*
 * Turns connect.ini text and database codes into one GatewaySettings, builds the head-office
 * connection string, and decides whether the updater should be started. loadSettings walks the
 * settings table and hands each start-up entry to a KeyReader, which picks a parser by the type of
 * the field and writes into the settings in place. The value a field already holds therefore
 * serves as its default. Text that does not parse is collected in the problems list, but a bad
 * port throws and ends the load before the database is queried.
 */
#include "gateway/core/startup.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <stdexcept>

#include "common/log.h"
#include "gateway/core/file_info.h"
#include "store/config.h"
#include "store/db.h"
#include "store/tables/codes.h"
#include "store/tables/head_office.h"
#include "store/tables/program_updates.h"
#include "store/vocabulary/flags.h"

namespace gateway {

namespace {

const QString& kTimeFormat = store::kSettingTimeFormat;
const QString& kDateFormat = store::kSettingDateFormat;
const QString kOn = QStringLiteral("1");
const QString kOff = QStringLiteral("0");

// Blank text gives def; anything else must be a whole number from 1 to 65535. " 9000 " gives 9000,
// while "80a", "0" and "70000" throw.
quint16 portOf(const store::IniFile& ini, const QString& key, quint16 def) {
  const QString text = ini.read(key).trimmed();
  if (text.isEmpty()) return def;
  bool ok = false;
  const uint port = text.toUInt(&ok);
  // The range is checked before the cast to quint16, which would otherwise wrap 65537 to 1.
  if (!ok || port == 0 || port > 65535)
    throw std::runtime_error(QStringLiteral("%1: %2 is not a port number (1 to 65535)").arg(key, text).toStdString());
  return quint16(port);
}

// Turns connect.ini text into values once; a value that does not read keeps the default, and the
// reason goes to the log and into `problems`, for the operator, so a mistyped key does not pass unnoticed.
class KeyReader {
 public:
  // Keeps only a reference and a pointer, so the ini file and the list must outlive the reader.
  KeyReader(const store::IniFile& ini, QStringList* problems) : ini_(ini), problems_(problems) {}

  // The entry's key into its field, by the form of its text.
  void read(const gateway::GatewaySetting& e, GatewaySettings* s) const {
    using store::SettingKind;
    const char* k = e.key;
    // The lambda is instantiated for each field type, and if constexpr keeps only the branch that
    // fits it, so every assignment compiles against the real type.
    store::withField(*s, e, [&](auto& value) {
      using V = std::decay_t<decltype(value)>;
      if constexpr (std::is_same_v<V, bool>) {
        // The type bool does not say which way unknown text falls, so the kind decides: "2" turns
        // a FlagUnlessOff field on and any other flag off.
        if (e.kind == store::SettingKind::FlagUnlessOff)
          unlessOff(k, &value);
        else
          flag(k, &value);
      } else if constexpr (std::is_same_v<V, QTime>) {
        time(k, &value);
      } else if constexpr (std::is_same_v<V, QDate>) {
        date(k, &value);
      } else if constexpr (std::is_same_v<V, std::optional<int>>) {
        // Both kinds share std::optional<int>; they differ in what bad text leaves behind, since
        // number keeps the field and requiredNumber empties it.
        if (e.kind == store::SettingKind::RequiredNumber)
          requiredNumber(k, &value, QStringLiteral("不是整数分钟数，改正之前技师下钟都会出错"));
        else
          number(k, &value);
      } else if constexpr (std::is_same_v<V, quint16>) {
        // The field's present value goes in as the default. Bad text throws here instead of being
        // added to the problems.
        value = portOf(ini_, QLatin1String(k), value);
      } else {
        // Plain text has no form to check, so blank text is stored too.
        value = ini_.read(QLatin1String(k)).trimmed();
      }
    });
  }

  // On only for "1": an empty or any other value is off.
  void flag(const char* key, bool* value) const {
    const QString text = ini_.read(QLatin1String(key), *value ? kOn : kOff);
    *value = text == kOn;
    // Empty text switches the flag off without a warning; "2" also switches it off but is
    // reported.
    if (!text.isEmpty() && text != kOn && text != kOff)
      warn(key, text, QStringLiteral("既不是 1 也不是 0，按关闭处理"));
  }
  // Off only for "0": an empty or any other value is on (fjz).
  void unlessOff(const char* key, bool* value) const {
    const QString text = ini_.read(QLatin1String(key), *value ? kOn : kOff);
    *value = text != kOff;
    // Mirrors flag: "2" is reported and counts as on, and empty text counts as on silently.
    if (!text.isEmpty() && text != kOn && text != kOff)
      warn(key, text, QStringLiteral("既不是 1 也不是 0，按开启处理"));
  }
  // Exactly "HH:mm:ss", so that the value is the time the text names.
  void time(const char* key, QTime* value) const {
    const QString text = ini_.read(QLatin1String(key), value->toString(kTimeFormat));
    const QTime t = QTime::fromString(text, kTimeFormat);
    // Formatting the parsed time must give the same text back, so a spelling that the parser
    // tolerates but the format would not write is refused.
    if (t.isValid() && t.toString(kTimeFormat) == text)
      *value = t;
    else
      warn(key, text, QStringLiteral("不是时间（HH:mm:ss），使用默认值 ") + value->toString(kTimeFormat));
  }
  // Exactly "yyyy-MM-dd"; empty is no date.
  void date(const char* key, QDate* value) const {
    const QString text = ini_.read(QLatin1String(key));
    // Leaves the field as it was and reports nothing, because having no date is a normal setting.
    if (text.isEmpty()) return;
    const QDate d = QDate::fromString(text, kDateFormat);
    if (d.isValid() && d.toString(kDateFormat) == text)
      *value = d;
    else
      warn(key, text, QStringLiteral("不是日期（yyyy-MM-dd），按没有日期处理"));
  }
  // A whole number; empty is none.
  void number(const char* key, std::optional<int>* value) const {
    const QString text = ini_.read(QLatin1String(key));
    if (text.isEmpty()) return;
    bool ok = false;
    const int n = text.toInt(&ok);
    // toInt also fails on overflow, so "12.5" and "3000000000" both end in the warning and leave
    // the field untouched.
    if (ok)
      *value = n;
    else
      warn(key, text, QStringLiteral("不是整数，按未设置处理"));
  }
  // A whole number, kept as none when the file holds something else: its reader then fails.
  void requiredNumber(const char* key, std::optional<int>* value, const QString& consequence) const {
    const QString text = ini_.read(QLatin1String(key), value->has_value() ? QString::number(**value) : QString());
    // Empty text gets no early return as it does in number: it fails toInt, so it empties the
    // field and is reported.
    bool ok = false;
    const int n = text.toInt(&ok);
    if (ok)
      *value = n;
    else {
      // The field may still hold its default; without the reset its reader would carry on with
      // that number instead of failing.
      value->reset();
      warn(key, text, consequence);
    }
  }

 private:
  void warn(const char* key, const QString& text, const QString& what) const {
    // The arg overload with several strings replaces all places in one pass, so a "%3" inside the
    // operator's text stays as typed.
    const QString problem = QStringLiteral("connect.ini 中 %1=\"%2\" %3").arg(QLatin1String(key), text, what);
    qCWarning(lcRoomlink).noquote() << problem;
    problems_->append(problem);
  }

  const store::IniFile& ini_;
  QStringList* problems_;
};

}  // namespace

// Blank text and exactly 11 digits give no notice. loadSettings uses the same result to decide
// whether to drop the number, so notice and setting cannot disagree.
QString blockPhoneNotice(const store::IniFile& ini) {
  static const QRegularExpression kMobile(QStringLiteral("^[0-9]{11}$"));
  const QString phone = ini.read(QStringLiteral("blockphone")).trimmed();
  // Any other text would drop every datagram that holds it ("#" is in all of them).
  if (phone.isEmpty() || kMobile.match(phone).hasMatch()) return {};
  return QStringLiteral("connect.ini blockphone=\"%1\" is not an 11-digit number; ignored").arg(phone);
}

GatewaySettings loadSettings(const store::IniFile& ini, store::Db& db) {
  GatewaySettings s;
  // The reader appends to the list inside s, so the problems travel back with the settings.
  const KeyReader key(ini, &s.problems);
  for (const gateway::GatewaySetting& e : gateway::kGatewaySettingTable)
    if (e.readAtStartUp) key.read(e, &s);
  // Runs after the table loop, so a number stored there cannot survive a notice. Only the
  // emptiness of the notice counts here; its text is not added to the problems.
  if (!blockPhoneNotice(ini).isEmpty()) s.blockPhone.clear();
  // Every zy_dm value in one statement.
  const store::StartupCodes codes = store::Codes(db).startup();
  // The yes/no codes count as on only when they equal kYes, so an empty or unknown code is off.
  s.rankByShift = codes.rankByShift == store::flag::kYes;
  s.storeCode = codes.storeCode;
  s.board = boardOf(codes.board);
  s.announceOpenings = codes.announceOpenings == store::flag::kYes;
  s.noCheaperItem = codes.noCheaperItem == store::flag::kYes;
  s.headOfficeMembers = codes.headOfficeMembers == store::flag::kYes;
  return s;
}

QString headOfficeConnectString(store::Db& db) {
  const store::HeadOfficeLink office = store::HeadOffice(db).link();
  return QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=True;User ID=") + office.user +
         QStringLiteral(";Initial Catalog=") + office.database + QStringLiteral(";Data Source=") + office.server +
         QStringLiteral(";Password=") + office.password;
}

// The checks run from registry to file to operator, and the first that settles the matter returns.
// The operator is asked only when the program is registered, its times match no build and the
// updater exists.
UpdateCheck checkForUpdate(store::Db& db, const QString& programFile, common::Operator& op,
                           const std::function<bool(const QString&)>& launch) {
  const QFileInfo program(programFile);
  // Taken from the program's own path, so the updater is looked for beside the program and not in
  // the working directory.
  const QDir dir = program.absoluteDir();
  const QDateTime created = fileTime(program.absoluteFilePath(), FileTimeKind::Creation);
  const QDateTime written = fileTime(program.absoluteFilePath(), FileTimeKind::LastWrite);
  store::ProgramUpdates updates(db);
  // Has to come before hasBuild: a program with no row matches no build either and would be
  // offered an update.
  if (!updates.registered(program_files::kRegisteredName)) return UpdateCheck::NotRegistered;
  if (updates.hasBuild(program_files::kRegisteredName, created, written)) return UpdateCheck::UpToDate;
  const QString updater = dir.filePath(program_files::kUpdater);
  // Checked before the question, so the operator is not offered an update that has no file to
  // start. A directory of that name does not count.
  if (!QFileInfo(updater).isFile()) return UpdateCheck::NoUpdater;
  if (!op.confirm(QStringLiteral("系统提示"), QStringLiteral("检测到系统有更新，是否启动系统更新？"),
                  common::Operator::Icon::Question))
    return UpdateCheck::Declined;
  launch(updater);
  return UpdateCheck::UpdaterStarted;
}

}  // namespace gateway
