/*
 * Drives the settings dialog with simulated clicks and keystrokes, then checks its widgets, the
 * messages shown to the operator and the ini file left on disk. A test builds a fresh fixture with
 * its own temporary connect.ini, a fixed date and a scripted operator, so no case sees another's
 * saved keys. Settings passed to the fixture are what the form displays, while the file is seeded
 * with different values, which lets a check tell where a saved value came from. The fixture must
 * outlive the widget pointers taken from it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include "gateway/settings/frmsysset.h"
#include "store/config.h"
#include "tests/support/file_replacements.h"
#include "tests/support/gateway_harness.h"

namespace {

// Members are built in declaration order: the directory must exist before the ini path is taken
// from it. The dialog comes last, so it is destroyed first, while the objects handed to it are
// still alive.
struct Dialog {
  explicit Dialog(gateway::GatewaySettings s = {}) : shown(std::move(s)) {
    ini.write(QStringLiteral("connectstring"), QStringLiteral("Provider=SQLite;Data Source=x.db"));
    ini.write(QStringLiteral("fdate"), QStringLiteral("2026-01-01"));
    ini.write(QStringLiteral("fdatelong"), QStringLiteral("5"));
    d = std::make_unique<gateway::Tfmsysset>(shown, ini, clock, op);
    // Child widgets report isVisible() as false until their window is shown, so without this the
    // hidden-box checks would pass for every box.
    d->show();
  }
  template <class T>
  T* child(const char* name) {
    // A wrong name is recorded as a failure but null is still returned, and callers dereference
    // the result at once.
    T* c = d->findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  void click(const char* name) {
    QAbstractButton* b = child<QAbstractButton>(name);
    // A check box reacts only on its indicator and label, so the click lands 4 pixels from the
    // left edge; the centre of a stretched box could miss.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
  }
  // The fallback text tells a key that was never written from one saved with an empty value.
  QString key(const char* k) { return ini.read(QLatin1String(k), QStringLiteral("(missing)")); }

  QTemporaryDir dir;
  store::IniFile ini{dir.filePath(QStringLiteral("connect.ini"))};
  store::FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(14, 0, 0))};
  ScriptedOperator op;
  gateway::GatewaySettings shown;
  std::unique_ptr<gateway::Tfmsysset> d;
};

}  // namespace

TEST(SettingsDialog, ShowsLoadedValuesAndSavesEveryKey) {
  gateway::GatewaySettings s;
  s.startCollection = true;
  s.remindAtEnd = false;
  s.roomLights = true;   // hidden: saved as shown
  s.rankByShift = true;  // hidden: saved as shown
  s.middleCircle = true;
  s.earlyClockOutMinutes = 3;
  s.lateEnd = QTime(23, 30);
  Dialog t(s);
  EXPECT_EQ(t.d->windowTitle(), QStringLiteral("数据采集-自动圈牌设置"));
  EXPECT_TRUE(t.child<QCheckBox>("autocj")->isChecked());
  EXPECT_FALSE(t.child<QCheckBox>("fmp")->isVisible());
  EXPECT_FALSE(t.child<QCheckBox>("fczpb")->isVisible());
  // The 7 comes from the default settings; the file was seeded with 5.
  EXPECT_EQ(t.child<QLineEdit>("fdatelong")->text(), QStringLiteral("7"));
  EXPECT_EQ(t.child<QTimeEdit>("wbxbtime")->time(), QTime(23, 30));

  // The operator moves the early circle window and saves.
  t.child<QTimeEdit>("zbbqptime")->setTime(QTime(15, 45));
  t.child<QTimeEdit>("zbeqptime")->setTime(QTime(18, 0));
  // Created after the fixture has seeded the file, so only the save is counted.
  FileReplacements replaced(t.ini.path());
  t.click("Button1");
  EXPECT_EQ(replaced.count(), 1) << "one save, one whole-file write: all keys or none";

  // The table mixes loaded values (ftqxd 3), edited ones (zbbqptime 15:45) and untouched defaults,
  // so a key wired to the wrong widget shows up.
  const struct {
    const char *key, *value;
  } saved[] = {
      {"autocj", "1"},
      {"autolp", "0"},
      {"autohb", "0"},
      {"fdshb", "0"},
      {"fcz1", "1"},
      {"fcz2", "0"},
      {"fmp", "1"},
      {"fjz", "0"},
      {"fautoxb", "0"},
      {"fczpb", "1"},
      {"zbqpflag", "0"},
      {"zhbqpflag", "1"},
      {"wbqpflag", "0"},
      {"ftqxd", "3"},
      {"zbsbtime", "12:00:00"},
      {"zbxbtime", "22:00:00"},
      {"zbbqptime", "15:45:00"},
      {"zbeqptime", "18:00:00"},
      {"zhbsbtime", "12:00:00"},
      {"zhbxbtime", "22:00:00"},
      {"zhbbqptime", "16:00:00"},
      {"zhbeqptime", "17:30:00"},
      {"wbsbtime", "12:00:00"},
      {"wbxbtime", "23:30:00"},
      {"wbbqptime", "16:00:00"},
      {"wbeqptime", "19:00:00"},
      {"gdbsbtime", "12:00:00"},
      {"gdbxbtime", "23:59:59"},
      // Neither swap ticked: the swap date and days keep what the file had.
      {"fdate", "2026-01-01"},
      {"fdatelong", "5"},
      {"connectstring", "Provider=SQLite;Data Source=x.db"},
  };
  for (const auto& k : saved) EXPECT_EQ(t.key(k.key), QString::fromUtf8(k.value)) << k.key;
  EXPECT_EQ(t.op.told, QStringList{QStringLiteral("信息|数据保存成功,配置将在系统下次启动后生效")});
  EXPECT_TRUE(t.d->isVisible());  // stays open after saving
  // For a look at the dialog as the operator sees it.
  const QString png = qEnvironmentVariable("SETTINGS_DIALOG_PNG");
  if (!png.isEmpty()) t.d->grab().save(png);
}

// Clicking a ticked box would normally clear it; here it stays ticked, so clicks can move between
// the two swaps but not back to neither.
TEST(SettingsDialog, SwapBoxesExcludeEachOtherAndAClickLeavesItsBoxTicked) {
  const struct {
    const char* name;
    bool dailySwap, periodicSwap;  // autohb, fdshb as loaded
    const char* clicked;
    bool daily, periodic;  // afterwards; the days and date fields follow the periodic box
  } cases[] = {
      {"periodic over daily", true, false, "fdshb", false, true},
      {"daily over periodic", false, true, "autohb", true, false},
      {"ticked daily clicked again", true, false, "autohb", true, false},
      {"ticked periodic clicked again", false, true, "fdshb", false, true},
      {"daily from neither", false, false, "autohb", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gateway::GatewaySettings s;
    s.dailySwap = c.dailySwap;
    s.periodicSwap = c.periodicSwap;
    Dialog t(s);
    EXPECT_EQ(t.child<QLineEdit>("fdatelong")->isEnabled(), c.periodicSwap);
    t.click(c.clicked);
    EXPECT_EQ(t.child<QCheckBox>("autohb")->isChecked(), c.daily);
    EXPECT_EQ(t.child<QCheckBox>("fdshb")->isChecked(), c.periodic);
    EXPECT_EQ(t.child<QLineEdit>("fdatelong")->isEnabled(), c.periodic);
    EXPECT_EQ(t.child<QDateEdit>("fdate")->isEnabled(), c.periodic);
  }
}

// Three dates keep the sources apart: 2026-01-01 in the file, 2026-12-20 in the settings and
// 2026-12-15 on the clock. The periodic swap saves the settings' date, the daily one the clock's.
TEST(SettingsDialog, PeriodicSwapSavesDaysAndDateDailySwapSavesToday) {
  {
    gateway::GatewaySettings s;
    s.dailySwap = true;
    s.swapDate = QDate(2026, 12, 20);
    Dialog t(s);
    t.click("fdshb");
    QLineEdit* days = t.child<QLineEdit>("fdatelong");
    days->clear();
    QTest::keyClicks(days, QStringLiteral("1x4"));  // letters are dropped
    t.click("Button1");
    EXPECT_EQ(t.key("autohb"), QStringLiteral("0"));
    EXPECT_EQ(t.key("fdshb"), QStringLiteral("1"));
    EXPECT_EQ(t.key("fdatelong"), QStringLiteral("14"));
    EXPECT_EQ(t.key("fdate"), QStringLiteral("2026-12-20"));
  }
  {
    Dialog t;
    t.click("autohb");
    t.click("Button1");
    EXPECT_EQ(t.key("autohb"), QStringLiteral("1"));
    EXPECT_EQ(t.key("fdate"), QStringLiteral("2026-12-15"));
    // The days keep the seeded 5, since only the periodic swap writes them.
    EXPECT_EQ(t.key("fdatelong"), QStringLiteral("5"));
  }
}

TEST(SettingsDialog, MinutesFieldTakesDigitsOnlyAndCloseSavesNothing) {
  Dialog t;
  QLineEdit* minutes = t.child<QLineEdit>("ftqxd");
  minutes->clear();
  QTest::keyClicks(minutes, QStringLiteral("a1.b2"));
  EXPECT_EQ(minutes->text(), QStringLiteral("12"));
  t.click("Button2");
  EXPECT_FALSE(t.d->isVisible());
  // The fixture never seeds this key, so its absence shows that closing wrote nothing.
  EXPECT_EQ(t.key("ftqxd"), QStringLiteral("(missing)"));
  EXPECT_TRUE(t.op.told.isEmpty());
}

// For the minutes, 600 passes and 601 is refused; for the days, 1 passes while 0 and 366 are
// refused. The eleven-digit entry is too large for a 32-bit integer.
TEST(SettingsDialog, EmptyOrOutOfRangeNumbersAreRefusedNamingTheField) {
  const struct {
    const char* field;
    const char* typed;
    const char* named;  // in the box; empty: saved
  } cases[] = {
      {"ftqxd", "", "技师可提前下钟的分钟数"},
      {"ftqxd", "601", "技师可提前下钟的分钟数"},
      {"ftqxd", "99999999999", "技师可提前下钟的分钟数"},
      {"ftqxd", "600", ""},
      {"fdatelong", "", "固定更换早晚班的天数"},
      {"fdatelong", "0", "固定更换早晚班的天数"},
      {"fdatelong", "366", "固定更换早晚班的天数"},
      {"fdatelong", "1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + "=" + c.typed);
    Dialog t;
    // Ticking the periodic swap enables the days field; a disabled field would ignore the typed
    // keys.
    t.click("fdshb");
    QLineEdit* field = t.child<QLineEdit>(c.field);
    field->clear();
    QTest::keyClicks(field, QString::fromUtf8(c.typed));
    t.click("Button1");
    if (*c.named) {
      // Stops the test here if no message came, because the next check reads the first entry.
      ASSERT_EQ(t.op.told.size(), 1);
      EXPECT_TRUE(t.op.told[0].startsWith(QStringLiteral("系统提示|") + QString::fromUtf8(c.named)))
          << t.op.told[0].toStdString();
      // Nothing is written, not even the flags before the numbers.
      EXPECT_EQ(t.key("fdshb"), QStringLiteral("(missing)"));
      EXPECT_EQ(t.key("ftqxd"), QStringLiteral("(missing)"));
      EXPECT_EQ(t.key("fdatelong"), QStringLiteral("5"));
      // An offscreen window may not be active, in which case hasFocus() is false; the dialog's
      // focusWidget() still names the field.
      EXPECT_TRUE(field->hasFocus() || t.d->focusWidget() == field);
    } else {
      EXPECT_EQ(t.op.told, QStringList{QStringLiteral("信息|数据保存成功,配置将在系统下次启动后生效")});
      EXPECT_EQ(t.key(c.field), QString::fromUtf8(c.typed));
    }
  }
}

int main(int argc, char** argv) {
  // Must be set before QApplication is constructed, which is when Qt picks its platform plugin;
  // the tests then need no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
