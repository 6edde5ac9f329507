/*
 * Fills a parlour that has no rooms yet with a complete set of demo data, from settings and rooms
 * to staff, cards and members. The constant tables at the top feed the inserts, some of them
 * twice: the service items also supply the technicians' skills, and the surnames serve technicians
 * and members. Most steps add a line to the returned summary. Names, cards and prices follow from
 * loop counters, so every run gives the same ones; the technicians' times come from the database's
 * clock.
 */
#include "tools/parlour-db/demo_parlour.h"

#include <QDateTime>

#include "store/db.h"
#include "store/vocabulary/flags.h"
#include "store/vocabulary/rooms.h"
#include "store/vocabulary/sms.h"
#include "store/vocabulary/technicians.h"

namespace {

struct Item {
  const char* id;
  const char* name;
  const char* type;
  int minutes;
  int price;
  // Goes to fdzjg; in every row below it is at least the plain price.
  int calledPrice;
  // Goes to fjzjg; zero for the add-ons and for no other item.
  int addedPrice;
  bool addOn;  // ffjfw
};

// The order matters: the skills loop picks entries 2 to 10 by index, so the add-ons have to stay
// behind the eleven technician services, and moving a row changes who can do what.
const Item kItems[] = {
    {"001", "足疗", "足疗类", 60, 98, 118, 50, false},      {"002", "足疗加时", "足疗类", 90, 138, 158, 50, false},
    {"003", "中式推拿", "按摩类", 60, 128, 148, 60, false}, {"004", "泰式按摩", "按摩类", 90, 198, 228, 70, false},
    {"005", "精油开背", "SPA类", 60, 168, 188, 60, false},  {"006", "全身精油SPA", "SPA类", 90, 268, 298, 80, false},
    {"007", "肩颈理疗", "按摩类", 45, 88, 108, 40, false},  {"008", "头部舒压", "按摩类", 30, 68, 78, 30, false},
    {"009", "修脚", "修脚类", 40, 58, 68, 30, false},       {"010", "采耳", "修脚类", 30, 48, 58, 20, false},
    {"011", "中药泡脚", "足疗类", 70, 118, 138, 50, false}, {"012", "拔罐", "附加项目", 20, 38, 38, 0, true},
    {"013", "刮痧", "附加项目", 20, 38, 38, 0, true},       {"014", "艾灸", "附加项目", 30, 58, 58, 0, true},
    {"015", "热石", "附加项目", 20, 48, 48, 0, true},
};

struct Goods {
  const char* id;
  const char* name;
  int price;
  const char* type;
  bool onMenu;  // fxz
};

const Goods kGoods[] = {
    {"G01", "矿泉水", 5, "饮料", true},  {"G02", "可乐", 8, "饮料", true},     {"G03", "菊花茶", 18, "饮料", true},
    {"G04", "铁观音", 38, "饮料", true}, {"G05", "果盘", 48, "小吃", true},    {"G06", "瓜子", 10, "小吃", true},
    {"G07", "牛肉面", 28, "小吃", true}, {"G08", "中华", 65, "香烟", true},    {"G09", "玉溪", 25, "香烟", true},
    {"G10", "芙蓉王", 28, "香烟", true}, {"G11", "包房费", 50, "房费", false},
};

// The name formulas below use 20 and 10 as fixed moduli, so shortening either list would make them
// read past its end.
const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "周", "吴",
                                 "徐", "孙", "马", "朱", "胡", "郭", "何", "林", "罗", "高"};
const char* const kGiven[] = {"丽", "芳", "静", "敏", "婷", "强", "伟", "军", "磊", "洋"};
// Addresses rather than copies: an address is valid even if the constant behind it has not been
// initialised yet when this table is set up.
const QString* const kShifts[] = {&store::shift::kEarly, &store::shift::kMiddle, &store::shift::kLate,
                                  &store::shift::kFixed};

QString u(const char* s) { return QString::fromUtf8(s); }
const QString& yesNo(bool b) { return b ? store::flag::kYes : store::flag::kNo; }

}  // namespace

QStringList addDemoParlour(store::Db& db, const DemoOptions& options) {
  // A single room row is enough to stop, even if the other tables are empty. The test has to come
  // before the deletes below, which would otherwise wipe the settings of a parlour in use.
  if (db.value(QStringLiteral("select count(*) from zy_room")) != QLatin1String("0"))
    return {QStringLiteral("demo data already present; nothing added")};

  QStringList made;

  db.exec(QStringLiteral("delete from zy_dm"));
  // The last two values carry a date so that the end can fall after midnight: from 10:00 on one
  // day to 02:00 on the next, 16 hours.
  db.exec(QStringLiteral("insert into zy_dm (flzgz, fautolz, fczpb, fdm, fzd, fkfsb, fhxm, fhjxd, fbtime, fetime) "
                         "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          {options.board, store::flag::kYes, store::flag::kNo, u("01"), store::flag::kNo, store::flag::kYes,
           store::flag::kYes, store::flag::kNo, QDateTime(QDate(2000, 1, 1), QTime(10, 0)),
           QDateTime(QDate(2000, 1, 2), QTime(2, 0))});
  db.exec(QStringLiteral("delete from zy_maxxfd"));
  db.exec(QStringLiteral("insert into zy_maxxfd (fmaxxfdid) values (?)"), {QStringLiteral("100000")});
  made << QStringLiteral("settings: board %1, immediate rotation, bill counter 100000").arg(options.board);

  int rooms = 0;
  const char* const prefixes[] = {"足疗", "足疗", "SPA"};
  for (int floor = 1; floor <= 3; ++floor) {
    // rooms advances with n in the loop header and reaches 30, the number given in the summary.
    for (int n = 1; n <= 10; ++n, ++rooms) {
      // The room number is padded to two digits: floor 2 with n = 7 gives 207, with n = 10 gives
      // 210.
      const QString code = QStringLiteral("%1%2").arg(floor).arg(n, 2, 10, QLatin1Char('0'));
      db.exec(
          QStringLiteral("insert into zy_room (fh, froomname, fstate, ffzstate, fip, flc) values (?, ?, ?, ?, ?, ?)"),
          {code, u(prefixes[floor - 1]) + code, store::room_state::kFree, QString(), options.terminalAddress,
           QString::number(floor)});
    }
  }
  // Both columns refer by name: SPA301 has to equal the prefix and code put together in the loop
  // above, and 包房费 the name of G11 in kGoods. Renaming one side alone breaks the link.
  db.exec(QStringLiteral("insert into zy_roomxf (froomname, fspname) values (?, ?)"), {u("SPA301"), u("包房费")});
  db.exec(QStringLiteral("insert into zy_roomxf (froomname, fspname) values (?, ?)"), {u("SPA302"), u("包房费")});
  made << QStringLiteral("rooms: %1 on 3 floors, terminals at %2; SPA301 and SPA302 charge a room fee")
              .arg(rooms)
              .arg(options.terminalAddress);

  // Numbers are bound as text. The 30 for fjztimelong and the 1 for fzsdw are the same for every
  // item.
  for (const Item& i : kItems)
    db.exec(QStringLiteral("insert into zy_sp (fspid, fspname, fsptype, ftimelong, fjztimelong, fjg, fdzjg, fjzjg, "
                           "ffjfw, fzsdw) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {u(i.id), u(i.name), u(i.type), QString::number(i.minutes), QStringLiteral("30"), QString::number(i.price),
             QString::number(i.calledPrice), QString::number(i.addedPrice), yesNo(i.addOn), QStringLiteral("1")});
  for (const Goods& g : kGoods)
    db.exec(QStringLiteral("insert into zy_spxf (fspid, fspname, fjg, fsptype, fxz) values (?, ?, ?, ?, ?)"),
            {u(g.id), u(g.name), QString::number(g.price), u(g.type), yesNo(g.onMenu)});
  // Only the totals are computed; the split into 11 and 4 and the list of goods types are fixed
  // text, to be changed by hand along with the tables.
  made << QStringLiteral(
              "service items: %1 (11 technician services, 4 add-ons); goods: %2 in 饮料, 小吃, 香烟 and a room fee")
              .arg(std::size(kItems))
              .arg(std::size(kGoods));

  const int techs = 40;
  for (int i = 0; i < techs; ++i) {
    const QString id = QString::number(i + 1);
    // Every third technician, beginning with the first, is male: 14 men and 26 women.
    const bool female = i % 3 != 0;
    // Surnames repeat after 20, so the second twenty get 二 at the end, which keeps all 40 names
    // different. For i = 0 the given name has index 5, which makes 王强; for i = 20 it has index 0,
    // which makes 王丽二.
    const QString name =
        u(kSurnames[i % 20]) + u(kGiven[(i * 7 + (female ? 0 : 5)) % 10]) + (i >= 20 ? u("二") : QString());
    // fsdtime rises by a minute with each technician, from one hour before now for the first to 21
    // minutes before for the last, so no two are equal and none lies in the future. The id is also
    // written to fxh.
    db.exec(QStringLiteral("insert into zy_yg (fygid, fygname, fgkh, fdept, fxb, fstate, fsdtime, flztime, flzcount, "
                           "fjl, fxh, fbc, fdb, fzw, fyy) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, name, QStringLiteral("J%1").arg(i + 1, 4, 10, QLatin1Char('0')), store::department::kTechnician,
             female ? store::sex::kFemale : store::sex::kMale, store::employee_state::kIdle,
             db.clock().now().addSecs(-3600 + i * 60), QString(), QStringLiteral("0"), QStringLiteral("0"), id,
             *kShifts[i % 4], store::duty::kOnDuty, i < 20 ? u("一组") : u("二组"), QString()});
    // Everyone does foot massage; the rest of the skills rotate through the menu.
    QStringList skills = {u("足疗"), u("足疗加时")};
    // Steps of 3 modulo 9 come round after three, so k = 3 picks the same item as k = 0. For i = 0
    // the indexes are 2, 5, 8 and 2 again: 中式推拿, 全身精油SPA, 修脚, 中式推拿.
    for (int k = 0; k < 4; ++k) skills << u(kItems[2 + (i + k * 3) % 9].name);
    // Drops that repeated pick, which leaves five skills and so five rows for each technician.
    skills.removeDuplicates();
    for (const QString& s : skills)
      db.exec(QStringLiteral("insert into zy_jssdtype (fygid, fksdtype) values (?, ?)"), {id, s});
  }
  made << QStringLiteral("technicians: %1 (cards J0001-J%2), both sexes, four shifts, skills in zy_jssdtype")
              .arg(techs)
              .arg(techs, 4, 10, QLatin1Char('0'));

  struct Staff {
    const char* id;
    const char* name;
    const char* dept;
    const char* card;
  };
  // A login's user id is also its employee id: cleaning and ordering read the name through it.
  const Staff staff[] = {{"F01", "前台小周", "前台", "P0001"},     {"F02", "前台小吴", "前台", "P0002"},
                         {"S01", "服务员小郑", "服务部", "S0001"}, {"S02", "服务员小冯", "服务部", "S0002"},
                         {"C01", "保洁刘姐", "保洁部", "C0001"},   {"C02", "保洁陈姐", "保洁部", "C0002"}};
  for (const Staff& s : staff) {
    db.exec(QStringLiteral(
                "insert into zy_yg (fygid, fygname, fgkh, fdept, fxb, fstate, fdb) values (?, ?, ?, ?, ?, ?, ?)"),
            {u(s.id), u(s.name), u(s.card), u(s.dept), store::sex::kFemale, store::employee_state::kIdle,
             store::duty::kOnDuty});
    // The card is the one just stored with the employee, so both tables lead to the same person.
    // The technicians' J cards get no row here.
    db.exec(QStringLiteral("insert into zy_login (fgkh, fuser) values (?, ?)"), {u(s.card), u(s.id)});
  }
  made << QStringLiteral(
      "staff with login cards: P0001/P0002 front desk (F01/F02), S0001/S0002 service (S01/S02), C0001/C0002 cleaning "
      "(C01/C02)");

  for (int i = 1; i <= 60; ++i)
    db.exec(QStringLiteral("insert into zy_cardset (fcardid) values (?)"),
            {QStringLiteral("R%1").arg(i, 4, 10, QLatin1Char('0'))});
  made << QStringLiteral("room cards: R0001-R0060");

  // Everything follows from i: member 1 is H001 with card M0001, password 000001 and a balance of
  // 650, and member 20 has 3500. Every fourth member holds a 金卡. The number added after 138 keeps
  // eight digits up to i = 20, so each phone number has eleven.
  for (int i = 1; i <= 20; ++i)
    db.exec(
        QStringLiteral("insert into zy_hyxx (fhyid, fcardid, fpwd, fhyname, fhytype, fphone, fye, fmd, fhybid) "
                       "values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {QStringLiteral("H%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("M%1").arg(i, 4, 10, QLatin1Char('0')),
         QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), u(kSurnames[(i + 3) % 20]) + u("先生"),
         i % 4 == 0 ? u("金卡") : u("银卡"), QStringLiteral("138%1").arg(10000000 + i * 7919),
         QString::number(500 + i * 150), u("01"), QString::number(i)});
  made << QStringLiteral("members: 20 (cards M0001-M0020, passwords 000001-000020)");

  // This last step adds no line to the summary.
  for (const QString& t :
       {store::sms_type::kBusiness, store::sms_type::kMemberVerification, u("生日祝福"), u("活动通知")})
    db.exec(QStringLiteral("insert into sms_ptype (ftype) values (?)"), {t});
  return made;
}
