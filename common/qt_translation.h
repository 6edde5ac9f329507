#pragma once

class QTranslator;

namespace common {

// Qt's own texts (context menus, standard buttons, file dialogs) in Chinese, like the rest of
// the windows, whatever the machine's locale; the default locale becomes zh_CN (calendars, month
// and day names). Call before any window is made. Returns the installed translator, or nullptr (and a line on standard
// error) when Qt's Chinese translations are not installed (Debian package qt6-translations-l10n).
QTranslator* installQtTranslations();

}  // namespace common
