#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <algorithm>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>

// A program's connect.ini keys as one table: each entry names the key, the field of the program's
// settings struct it fills, the form of its text and what it means. The struct's own initial values
// are the defaults, so the reader, the settings dialogs and the commented template all take
// keys, defaults and forms from the one place.
namespace store {

// The form of a key's text in connect.ini.
enum class SettingKind {
  Flag,            // "1" on, anything else off
  FlagUnlessOff,   // "0" off, anything else on
  Time,            // "HH:mm:ss"
  Date,            // "yyyy-MM-dd"; empty: no date
  Number,          // a whole number; empty: none
  RequiredNumber,  // a whole number; anything else leaves none, and the key's user fails
  Port,            // 1 to 65535; anything else refuses the start
  Phone,           // 11 digits; anything else is ignored
  Text,            // as it stands
  Secret,          // sealed with the machine key when saved; a plain value still reads
};

inline const QString kSettingTimeFormat = QStringLiteral("HH:mm:ss");
inline const QString kSettingDateFormat = QStringLiteral("yyyy-MM-dd");

// Where an entry's value lives in the settings struct S. A nested field is reached through a
// function; none (monostate) for a key another part of the program reads when it needs it.
template <class S>
using SettingField = std::variant<std::monostate, bool S::*, QTime S::*, QDate S::*, std::optional<int> S::*,
                                  quint16 S::*, QString S::*, QString& (*)(S&), quint16& (*)(S&)>;

template <class S>
struct Setting {
  const char* key;
  SettingField<S> field;
  SettingKind kind;
  const char* meaning;  // one line, for the commented template
  // Place in the program's settings dialog (its save writes in this order); 0: not in the dialog.
  int dialogPlace = 0;
  // False for a key the start-up does not read from the file (the dialog shows a value from elsewhere).
  bool readAtStartUp = true;
};

template <class S>
using SettingTable = std::span<const Setting<S>>;

// Calls f with a reference to the entry's field in s (T: S or const S); returns false for an entry
// without a field.
template <class T, class S, class F>
bool withField(T& s, const Setting<S>& e, F&& f) {
  static_assert(std::is_same_v<std::remove_const_t<T>, S>);
  return std::visit(
      [&](auto m) {
        using M = decltype(m);
        if constexpr (std::is_same_v<M, std::monostate>) {
          return false;
        } else if constexpr (std::is_member_object_pointer_v<M>) {
          f(s.*m);
          return true;
        } else {
          // An accessor reaches a nested field; through a const s it is only read.
          if constexpr (std::is_const_v<T>)
            f(std::as_const(m(const_cast<S&>(s))));
          else
            f(m(s));
          return true;
        }
      },
      e.field);
}

// The field's value as connect.ini holds it: flags "1"/"0", times "HH:mm:ss", dates
// "yyyy-MM-dd", no value (an invalid time or date, no number) as an empty text.
template <class S>
QString settingText(const S& s, const Setting<S>& e) {
  QString text;
  withField(s, e, [&](const auto& v) {
    using V = std::decay_t<decltype(v)>;
    if constexpr (std::is_same_v<V, bool>)
      text = v ? QStringLiteral("1") : QStringLiteral("0");
    else if constexpr (std::is_same_v<V, QTime>)
      text = v.isValid() ? v.toString(kSettingTimeFormat) : QString();
    else if constexpr (std::is_same_v<V, QDate>)
      text = v.isValid() ? v.toString(kSettingDateFormat) : QString();
    else if constexpr (std::is_same_v<V, std::optional<int>>)
      text = v ? QString::number(*v) : QString();
    else if constexpr (std::is_same_v<V, quint16>)
      text = QString::number(v);
    else
      text = v;
  });
  return text;
}

// What a missing key reads as: the struct's initial value.
template <class S>
QString defaultText(const Setting<S>& e) {
  static const S defaults{};
  return settingText(defaults, e);
}

template <class S>
const Setting<S>* findSetting(SettingTable<S> table, QStringView key) {
  for (const Setting<S>& e : table)
    if (key == QLatin1String(e.key)) return &e;
  return nullptr;
}

// The key of the entry that fills field m; null when no entry does.
template <class S, class M>
const char* keyOfField(SettingTable<S> table, M S::*m) {
  for (const Setting<S>& e : table)
    if (const auto* held = std::get_if<M S::*>(&e.field); held && *held == m) return e.key;
  return nullptr;
}

// The entries of the dialog, in the order it writes them.
template <class S>
QList<const Setting<S>*> dialogSettings(SettingTable<S> table) {
  QList<const Setting<S>*> shown;
  for (const Setting<S>& e : table)
    if (e.dialogPlace > 0) shown.append(&e);
  std::stable_sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->dialogPlace < b->dialogPlace; });
  return shown;
}

// A key the template sets instead of leaving it at its default, and why.
struct LiveSetting {
  QString key;
  QString value;
  QString why;
};

// The commented lines of the connect.ini template for a table: each key's meaning and, commented
// out, the key with its default. A key named in live is written live with its value instead.
template <class S>
QStringList commentedSettings(SettingTable<S> table, const QList<LiveSetting>& live = {}) {
  QStringList lines;
  for (const Setting<S>& e : table) {
    const QString key = QLatin1String(e.key);
    lines << QStringLiteral("; %1: %2.").arg(key, QString::fromUtf8(e.meaning));
    const auto set = std::find_if(live.begin(), live.end(), [&](const LiveSetting& l) { return l.key == key; });
    if (set == live.end()) {
      lines << QLatin1Char(';') + key + QLatin1Char('=') + defaultText(e);
    } else {
      lines << QStringLiteral("; Default %1; %2.").arg(defaultText(e), set->why);
      lines << key + QLatin1Char('=') + set->value;
    }
  }
  return lines;
}

}  // namespace store
