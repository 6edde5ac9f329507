#include "common/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "common/print_line.h"

namespace common {

QTranslator* installQtTranslations() {
  // Month and day names, calendars and numbers in Chinese too, whatever the machine's locale (a
  // service or a fresh machine runs under C.UTF-8). Widgets take it when they are made.
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* t = new QTranslator(QCoreApplication::instance());
  if (!t->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"), folder) ||
      !QCoreApplication::installTranslator(t)) {
    delete t;
    printLine(stderr,
              QStringLiteral("Qt's Chinese translations (qtbase_zh_CN.qm) not found in %1; Qt's own texts stay in "
                             "English (install qt6-translations-l10n)")
                  .arg(folder));
    return nullptr;
  }
  return t;
}

}  // namespace common
