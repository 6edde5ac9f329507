#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <functional>

#include "sms/app/frmmain.h"
#include "sms/app/message_table_model.h"
#include "sms/desk/import_dialog.h"
#include "sms/desk/member_send_dialog.h"
#include "sms/desk/report_dialog.h"
#include "sms/desk/send_settings_dialog.h"
#include "store/config.h"
#include "tests/sms/desk_support.h"
#include "tests/sms/sms_support.h"
#include "tests/support/textpost_window.h"

namespace {

// What the SMS gateway and connect.ini carry is GBK: "😀" and "€" would arrive as '?'.
const QString kBad = QStringLiteral("【朔岚😀】");

template <class T>
T* child(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}

void click(QWidget* w, const char* button) {
  QPushButton* b = child<QPushButton>(w, button);
  if (b) QTest::mouseClick(b, Qt::LeftButton);
}

void clickText(TextpostWindow& f, const char* text) {
  QTest::mouseClick(f.w->button(QString::fromUtf8(text)), Qt::LeftButton);
}

}  // namespace

// Every field whose text goes to the gateway or into connect.ini: the box names the field and the
// characters, and neither a row, the file nor the gateway gets anything.
TEST(DeskGbk, EveryTextGbkCannotHoldIsRefusedNamingItAndNothingIsSaved) {
  const struct {
    const char* place;
    const char* label;  // the field named in the box
    std::function<void(TextpostWindow&)> act;
  } cases[] = {
      {"新增发送", "发送内容：",
       [](TextpostWindow& f) {
         f.w->findChild<QLineEdit*>("Edit2")->setText("13800000001");
         f.w->findChild<QPlainTextEdit*>("Memo1")->setPlainText(QStringLiteral("你好") + kBad);
         clickText(f, "新增发送");
       }},
      {"修改", "姓名：",
       [](TextpostWindow& f) {
         f.p.db->exec(
             "insert into sms_mess (fname, fphone, fmess, fstate, fdatetime) values ('甲', '13800000001', '原文', "
             "'等待发送', '2026-12-15 09:00:00')");
         f.w->service().refreshStatus();
         f.w->liveList()->setCurrentIndex(f.w->liveModel()->index(0, 0));
         f.w->findChild<QLineEdit*>("Edit1")->setText(kBad);
         clickText(f, "修改");
       }},
      {"测试信息", "发送内容：",
       [](TextpostWindow& f) {
         QTest::mouseDClick(f.w->findChild<QWidget*>("Panel1"), Qt::LeftButton);
         f.w->findChild<QLineEdit*>("Edit2")->setText("13800000001");
         f.w->findChild<QPlainTextEdit*>("Memo1")->setPlainText(kBad);
         clickText(f, "测试信息");
         EXPECT_FALSE(f.w->testSendInFlight());
       }},
      {"发送设置", "短信签名：",
       [](TextpostWindow& f) {
         sms::Tfmsendset d(f.ini, f.gw, f.op, f.p.path("machine.key"));
         d.show();
         child<QLineEdit>(&d, "Edit4")->setText(kBad);
         click(&d, "Button2");
       }},
      {"发送设置 余额查询", "账号：",
       [](TextpostWindow& f) {
         sms::Tfmsendset d(f.ini, f.gw, f.op, f.p.path("machine.key"));
         d.show();
         child<QLineEdit>(&d, "Edit1")->setText(kBad);
         click(&d, "Button1");
         EXPECT_FALSE(d.balanceInFlight());
       }},
      {"导入", "短信内容：",
       [](TextpostWindow& f) {
         sms::Tfmimport d(*f.p.db, f.op);
         d.show();
         child<QPlainTextEdit>(&d, "Memo1")->setPlainText("13800000001");
         child<QPlainTextEdit>(&d, "Memo2")->setPlainText(kBad);
         click(&d, "Button1");
       }},
      {"会员群发", "短信内容：",
       [](TextpostWindow& f) {
         sms::Tfmhysend d(*f.p.db, f.op);
         d.show();
         child<QPlainTextEdit>(&d, "Memo1")->setPlainText(kBad);
         click(&d, "Button3");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.place);
    TextpostWindow f;
    f.w->show();
    f.ini.write("smsqm", "【店】");
    const QByteArray iniBefore = [&] {
      QFile file(f.ini.path());
      return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    c.act(f);
    const QString boxes = f.op.seen.join("/");
    EXPECT_EQ(f.op.seen.size(), 1) << boxes.toStdString();
    EXPECT_TRUE(boxes.contains(QString::fromUtf8(c.label) + QStringLiteral("😀"))) << boxes.toStdString();
    EXPECT_TRUE(boxes.contains("本次没有保存任何内容")) << boxes.toStdString();
    QFile file(f.ini.path());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), iniBefore);
    EXPECT_EQ(f.p.db->value("select count(*) from sms_mess where fmess like '%?%' or fname like '%?%' or "
                            "fmess like '%😀%' or fname like '%😀%'"),
              "0");
    if (QString::fromUtf8(c.place) == "修改") EXPECT_EQ(f.p.db->value("select fname from sms_mess"), "甲");
  }
}

// Tab and Shift+Tab move the focus out of every multi-line field of the desk and back; the text
// gets no tab character.
TEST(DeskFocus, TabAndShiftTabMoveTheFocusInEveryMultiLineField) {
  TextpostWindow f;
  f.w->show();
  f.w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.w.get()));
  f.ini.write("smsphone", "13800000001,");
  sms::Tfmimport import(*f.p.db, f.op);
  sms::Tfmhysend members(*f.p.db, f.op);
  sms::Tfmyymessage report(*f.p.db, f.p.clock, f.ini, f.op);
  const struct {
    QWidget* window;
    const char* memo;
  } fields[] = {{f.w.get(), "Memo1"}, {&import, "Memo1"}, {&import, "Memo2"},
                {&members, "Memo1"},  {&report, "Memo1"}, {&report, "Memo2"}};
  for (const auto& c : fields) {
    SCOPED_TRACE(c.window->objectName().toStdString() + " " + c.memo);
    c.window->show();
    c.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.window));
    auto* memo = child<QPlainTextEdit>(c.window, c.memo);
    memo->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return memo->hasFocus(); }, 2000));
    const QString before = memo->toPlainText();
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_FALSE(memo->hasFocus());
    EXPECT_EQ(memo->toPlainText(), before);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_EQ(memo->toPlainText(), before);
  }
}
