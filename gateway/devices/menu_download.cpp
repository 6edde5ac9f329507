/*
 * Reads the menu from the database, encodes it as GBK messages and sends them to the terminals.
 * readMenu refuses a menu that breaks a limit, so no partial menu is returned. menuDatagrams fixes
 * the message order, and sendMenu relies on it to name each message by position. The category
 * codes tie the messages together: each code listed in the z0 message heads one z1 message.
 */
#include "gateway/devices/menu_download.h"

#include "gateway/core/console.h"
#include "gateway/devices/terminal_address.h"
#include "store/clock.h"
#include "store/db.h"
#include "store/gbk.h"
#include "store/tables/items.h"
#include "store/tables/rooms.h"
#include "store/vocabulary/flags.h"

namespace gateway {

namespace {

const QString kServiceCategoryName = QStringLiteral("服务类消费");

QList<MenuItem> itemsOf(const QList<store::MenuEntry>& entries) {
  QList<MenuItem> items;
  for (const store::MenuEntry& e : entries) items.append({e.id, e.name});
  return items;
}

// Ids and names form two unbroken runs in the same order, so the nth id belongs to the nth name.
// Ids "01" and "02" under code "001" give "z1#001#02#0102#", then the names and a closing '#'.
QByteArray itemMessage(const QByteArray& code, const QList<MenuItem>& items) {
  QByteArray ids, names;
  for (const MenuItem& i : items) {
    ids += store::gbk::encode(i.id);
    names += menuNameField(i.name);
  }
  return "z1#" + code + '#' + countField(int(items.size())) + '#' + ids + '#' + names + '#';
}

}  // namespace

std::optional<Menu> readMenu(store::Db& db, Console& console) {
  Menu menu;
  store::Items items(db);
  menu.services = itemsOf(items.services());
  if (menu.services.size() > menu_limit::kServices) {
    console.line(QStringLiteral("服务项目不能超过50条数据,项目停止下载"));
    return std::nullopt;
  }
  // Ordered, so the codes follow one order whatever the database's grouping does.
  const QList<store::GoodsCategory> categories = items.goodsCategories(store::flag::kYes);
  if (categories.size() > menu_limit::kCategories) {
    console.line(QStringLiteral("商品项目分类不能超过9钟,每种不能超过50个项目,项目停止下载"));
    return std::nullopt;
  }
  // A pass of its own, so one overfull category stops the download before the goods of any
  // category are read.
  for (const store::GoodsCategory& c : categories) {
    if (c.count.toInt() > menu_limit::kGoodsPerCategory) {
      console.line(c.type + QStringLiteral("类商品超过50钟,项目停止下载"));
      return std::nullopt;
    }
  }
  for (const store::GoodsCategory& c : categories)
    menu.categories.append({c.type, itemsOf(items.goodsOfCategory(c.type, store::flag::kYes))});
  return menu;
}

QByteArray menuNameField(const QString& name) {
  QByteArray field = store::gbk::encode(name);
  // Padding goes in two-byte steps, so only these even lengths can land on exactly 10: a 4-byte
  // name gets three full-width spaces. Empty names, odd lengths and names of 10 bytes or more stay
  // as they are.
  if (field.size() == 2 || field.size() == 4 || field.size() == 6 || field.size() == 8)
    while (field.size() < 10) field += "\xA1\xA1";
  return field;
}

QByteArray countField(int n) { return QByteArray::number(n).rightJustified(2, '0'); }

// With nine goods categories the last index is 9, which gives "010".
QByteArray categoryCode(int index) { return QByteArray::number(index + 1).rightJustified(3, '0'); }

QList<QByteArray> menuDatagrams(const Menu& menu) {
  // Services take index 0. Their name is five Chinese characters, 10 bytes in GBK, so it needs no
  // padding.
  QByteArray codes = categoryCode(0), names = store::gbk::encode(kServiceCategoryName);
  for (qsizetype i = 0; i < menu.categories.size(); ++i) {
    // Shifted by one because services hold "001"; the first goods category gets "002". The item
    // messages below must use the same shift.
    codes += categoryCode(int(i + 1));
    names += menuNameField(menu.categories[i].name);
  }
  QList<QByteArray> out;
  // The count includes services, so three goods categories give "04".
  out << "z0#" + countField(int(menu.categories.size() + 1)) + '#' + codes + '#' + names + '#';
  out << itemMessage(categoryCode(0), menu.services);
  for (qsizetype i = 0; i < menu.categories.size(); ++i)
    out << itemMessage(categoryCode(int(i + 1)), menu.categories[i].goods);
  return out;
}

QStringList terminalAddresses(store::Db& db) { return store::Rooms(db).terminalAddresses(); }

void sendMenu(const Menu& menu, const QStringList& addresses, TerminalSender& sender, Console& console,
              const store::Clock& clock) {
  const QList<QByteArray> datagrams = menuDatagrams(menu);
  for (qsizetype i = 0; i < datagrams.size(); ++i) {
    // Follows the order of menuDatagrams: 0 is the category message, 1 the services, the rest
    // goods.
    const QString what = i == 0   ? QStringLiteral("项目类型")
                         : i == 1 ? QStringLiteral("服务项目")
                                  : QStringLiteral("免费商品项目");
    for (const QString& address : addresses)
      if (sendToRoomTerminal(sender, address, datagrams[i]))
        console.line(address + what + QStringLiteral("-----发送成功-----") + store::dateTimeText(clock.now()));
  }
}

}  // namespace gateway
