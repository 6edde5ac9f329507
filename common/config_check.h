#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>

#include "store/setting_table.h"

namespace store {
class Clock;
class Db;
class IniFile;
}  // namespace store

namespace common {

// connect.ini is GBK. A file an editor saved as UTF-8 (without the mark that says so) reads as
// garbage in every Chinese value: each value whose bytes are valid UTF-8 with non-ASCII text and
// do not look like GBK Chinese is named with what it reads as and what it would mean as UTF-8.
QStringList encodingProblems(const QString& path);

// A key a program reads, for --check-config.
struct ConfigKey {
  QString key;
  QString defaultText;
  bool secret = false;
};
// connectstring and odbcdriver, the keys of both programs.
QList<ConfigKey> databaseConfigKeys();
template <class S>
QList<ConfigKey> configKeys(store::SettingTable<S> table) {
  QList<ConfigKey> keys;
  for (const store::Setting<S>& e : table)
    keys.append({QString::fromLatin1(e.key), store::defaultText(e), e.kind == store::SettingKind::Secret});
  return keys;
}

// --check-config: every key as the program reads it (secrets and connection-string passwords
// masked, defaults marked), then the problems: the file's own, its encoding, the machine key, the
// database (opened as at start-up), and what settingProblems finds with it open. Returns 0 when
// there are none, 1 otherwise.
int checkConfig(std::FILE* out, const store::IniFile& ini, const QList<ConfigKey>& keys,
                const std::function<QStringList(store::Db&)>& settingProblems, QStringList problems = {});

// A connection string with its password values replaced by asterisks.
QString maskedConnectString(const QString& text);

}  // namespace common
