#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace store {
class Clock;
class Db;
}  // namespace store

namespace gateway {

class Console;
class TerminalSender;

// The menu the terminals show: the services, and the goods on the menu by category.
struct MenuItem {
  QString id, name;
};
struct MenuCategory {
  QString name;
  QList<MenuItem> goods;
};
struct Menu {
  QList<MenuItem> services;
  QList<MenuCategory> categories;
};

namespace menu_limit {
inline constexpr int kServices = 50;
inline constexpr int kCategories = 9;
inline constexpr int kGoodsPerCategory = 50;
}  // namespace menu_limit

// Reads the menu. When a limit stops the download, writes its console line and returns nothing.
std::optional<Menu> readMenu(store::Db& db, Console& console);

// Fields of the menu datagrams (GBK bytes).
QByteArray menuNameField(const QString& name);  // 2 to 8 bytes padded to 10 with full-width spaces
QByteArray countField(int n);                   // "00" to "50"
QByteArray categoryCode(int index);             // 0 -> "001" (services), 1 -> "002", ...

// The datagrams: the category message, then the service item message, then one per goods category.
QList<QByteArray> menuDatagrams(const Menu& menu);

// The distinct terminal addresses of the rooms, as stored.
QStringList terminalAddresses(store::Db& db);

// Sends every datagram to every address, in that order, with a console line after each send.
// Throws when a send fails; what was sent stays sent.
void sendMenu(const Menu& menu, const QStringList& addresses, TerminalSender& sender, Console& console,
              const store::Clock& clock);

}  // namespace gateway
