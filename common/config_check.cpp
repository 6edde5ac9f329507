/*
 * Prints a program's effective configuration and gathers everything wrong with it into one list,
 * so a single run shows all the problems. checkConfig drives the run: it shows each key's value,
 * masked where needed, then adds up the findings of the ini file, the encoding check, the key file
 * and the database. The encoding check works on the file's raw bytes and weighs each value as
 * UTF-8 and as GBK. A key or database failure becomes a line in the list and does not end the run.
 */
#include "common/config_check.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <memory>

#include "common/log.h"
#include "common/print_line.h"
#include "common/start_up.h"
#include "store/clock.h"
#include "store/config.h"
#include "store/db.h"
#include "store/gbk.h"
#include "store/secret.h"

namespace common {

namespace {

// Pure ASCII gives false, since its bytes read the same in GBK and UTF-8 and cannot be garbled.
bool validUtf8WithNonAscii(const QByteArray& bytes) {
  bool nonAscii = false;
  for (char c : bytes) nonAscii = nonAscii || (uchar(c) & 0x80);
  if (!nonAscii) return false;
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8(bytes);
  return !utf8.hasError();
}

// GBK Chinese text as people write it: every non-ASCII pair a GB2312 hanzi or punctuation
// (both bytes 0xA1-0xFE). The UTF-8 of Chinese has continuation bytes 0x80-0xBF, so most of its
// pairs fall outside.
bool plausibleGbk(const QByteArray& bytes) {
  // Bytes are taken in pairs from the first non-ASCII one. The UTF-8 of "中文" is E4 B8 AD E6 96 87:
  // E4 B8 and AD E6 pass, 96 87 fails. "中" alone leaves AD without a partner, which fails too.
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const uchar c = uchar(bytes[i]);
    if (c < 0x80) continue;
    if (i + 1 >= bytes.size()) return false;
    const uchar d = uchar(bytes[++i]);
    if (c < 0xA1 || c > 0xFE || d < 0xA1 || d > 0xFE) return false;
  }
  return true;
}

}  // namespace

QStringList encodingProblems(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray all = f.readAll();
  if (all.startsWith("\xEF\xBB\xBF")) return {};  // marked UTF-8: read as UTF-8
  QStringList found;
  for (QByteArray line : all.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    const QByteArray trimmed = line.trimmed();
    if (trimmed.startsWith(';') || trimmed.startsWith('#') || trimmed.startsWith('[')) continue;
    const qsizetype eq = trimmed.indexOf('=');
    if (eq <= 0) continue;
    const QByteArray value = trimmed.mid(eq + 1).trimmed();
    // A value that fits both encodings is not reported, as its bytes cannot settle which was
    // meant.
    if (!validUtf8WithNonAscii(value) || plausibleGbk(value)) continue;
    found << QStringLiteral(
                 "%1: %2 looks garbled: it reads as \"%3\" (connect.ini is GBK) but is UTF-8 for \"%4\"; "
                 "save the file as GBK (iconv -f UTF-8 -t GBK)")
                 .arg(path, QString::fromUtf8(trimmed.left(eq).trimmed()), store::gbk::decode(value),
                      QString::fromUtf8(value));
  }
  return found;
}

QList<ConfigKey> databaseConfigKeys() {
  return {{QStringLiteral("connectstring"), QString(), false},
          {QStringLiteral("odbcdriver"), QStringLiteral("FreeTDS"), false}};
}

QString maskedConnectString(const QString& text) {
  // The key must open the string or follow a semicolon, and the value runs to the next one:
  // "Server=a;PWD=x;Database=b" becomes "Server=a;PWD=****;Database=b".
  static const QRegularExpression password(QStringLiteral("((?:^|;)\\s*(?:password|pwd)\\s*=)[^;]*"),
                                           QRegularExpression::CaseInsensitiveOption);
  return QString(text).replace(password, QStringLiteral("\\1****"));
}

int checkConfig(std::FILE* out, const store::IniFile& ini, const QList<ConfigKey>& keys,
                const std::function<QStringList(store::Db&)>& settingProblems, QStringList problems) {
  printLine(out, QStringLiteral("connect.ini: %1%2")
                     .arg(ini.path(), QFile::exists(ini.path()) ? QString() : QStringLiteral(" (missing)")));
  // A marker passed as the default tells an absent key from one that is set to the same text as
  // its default.
  const QString unset = QStringLiteral("\x01");
  for (const ConfigKey& k : keys) {
    QString value = ini.read(k.key, unset);
    const bool present = value != unset;
    if (!present) value = k.defaultText;
    QString shown = value;
    if (k.secret && !value.isEmpty())
      shown = store::secret::isProtected(value) ? QStringLiteral("**** (sealed)")
                                                : QStringLiteral("**** (plain, sealed at the next start)");
    else if (k.key == QLatin1String("connectstring"))
      shown = maskedConnectString(value);
    printLine(out, QStringLiteral("  %1=%2%3").arg(k.key, shown, present ? QString() : QStringLiteral("  (default)")));
  }
  // The caller's problems go after the file's own; key and database findings are appended below.
  problems = ini.problems() + encodingProblems(ini.path()) + problems;
  try {
    store::secret::requireKey(store::secret::defaultKeyFile(), false);
  } catch (const std::exception& e) {
    problems << QString::fromUtf8(e.what());
  }
  try {
    store::SystemClock clock;
    // The clock is declared first, so it outlives the connection opened with it.
    std::unique_ptr<store::Db> db = openDatabase(ini, clock);
    if (settingProblems) problems << settingProblems(*db);
  } catch (const std::exception&) {
    // An exception from settingProblems also ends up here, under the same prefix.
    problems << QStringLiteral("database: ") + currentReason();
  }
  if (problems.isEmpty()) {
    printLine(out, QStringLiteral("no problems found"));
    return 0;
  }
  printLine(out, QStringLiteral("%1 problem(s):").arg(problems.size()));
  for (const QString& p : problems) printLine(out, QStringLiteral("  ") + p);
  return 1;
}

}  // namespace common
