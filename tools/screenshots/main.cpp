// screenshots DIR: the pictures of the operator's guide. Renders the main windows, dialogs and
// questions of Roomlink and Textpost under the offscreen platform from a demo parlour with a
// little of a day in it, into DIR/*.png. Windows are opened the way the operator opens them (the
// buttons by their texts) and each modal window that comes up is saved, whatever its layout.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QHostAddress>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkDatagram>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QUdpSocket>
#include <cstdio>
#include <functional>

#include "common/log.h"
#include "common/message_box_operator.h"
#include "common/program_options.h"
#include "common/qt_translation.h"
#include "common/start_up.h"
#include "gateway/app/frmmain.h"
#include "gateway/commands/command_table.h"
#include "sms/app/frmmain.h"
#include "sms/desk/desk_ui.h"
#include "sms/service/gateway_client.h"
#include "sms/service/instance_guard.h"
#include "sms/service/settings.h"
#include "store/clock.h"
#include "store/config.h"
#include "store/db.h"
#include "store/gbk.h"
#include "store/schema.h"
#include "tools/parlour-db/demo_parlour.h"

namespace {

const char kUsage[] =
    "usage: screenshots DIR\n"
    "       renders the windows and dialogs of Roomlink and Textpost into DIR/*.png\n"
    "       screenshots --help | --version";

// Both main windows get this size, so their pictures match; framed() adds the title bar's height
// on top.
const QSize kWindowSize(1024, 768);

// Takes the pictures and counts what went wrong. A failure is reported and the run goes on, so one
// missing window does not cost the other pictures; main turns a count above zero into exit code 1.
class Shooter {
 public:
  explicit Shooter(QString dir) : dir_(std::move(dir)) {}

  // Settling first lets pending layout and paint events run, otherwise the grab could catch a
  // half-built window. The class name goes into the printed line only.
  void save(QWidget* w, const QString& name) {
    settle();
    saveImage(framed(w), name, w->metaObject()->className());
  }

  // The suffix .png selects the image format. A picture that cannot be written is counted, not
  // thrown.
  void saveImage(const QImage& image, const QString& name, const char* what) {
    const QString file = QDir(dir_).filePath(name + QStringLiteral(".png"));
    if (!image.save(file)) {
      std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(file));
      ++failures_;
      return;
    }
    std::printf("%s  (%s %dx%d)\n", qPrintable(file), what, image.width(), image.height());
  }

  // The window with its open menu drawn where the menu shows (the offscreen platform grabs each
  // top-level window alone).
  QImage withMenu(QWidget* window, QMenu* menu, const QPoint& globalAt) {
    // popup() returns at once, where exec() would block until the menu closes. The menu's position
    // and size are read only after settling, when it has been laid out.
    menu->popup(globalAt);
    settle();
    QImage out = framed(window);
    QPainter p(&out);
    // mapFromGlobal counts from the window's own top left corner, but the framed picture starts
    // with the title bar. A menu at (100, 200) in the window is therefore drawn at (100, 226).
    const QPoint at = window->mapFromGlobal(menu->pos()) + QPoint(0, kTitleBar);
    p.drawPixmap(at, menu->grab());
    p.setPen(QColor(0x80, 0x80, 0x80));
    // A one-pixel pen draws the right and bottom lines just outside the rectangle, so it is made
    // one pixel smaller to keep the border on the menu's edge.
    p.drawRect(QRect(at, menu->size()).adjusted(0, 0, -1, -1));
    menu->hide();
    return out;
  }

  // Shared by framed(), which draws the bar, and withMenu(), which shifts the menu by it; the two
  // must agree or the menu lands in the wrong place.
  static constexpr int kTitleBar = 26;

  // The offscreen platform draws no window frame: a title bar with the window's caption on top,
  // so the pictures show the captions the staff see.
  static QImage framed(QWidget* w) {
    // grab() renders the widget's contents alone, so the picture becomes one bar height taller
    // than the widget.
    const QPixmap body = w->grab();
    const int bar = kTitleBar;
    QImage out(body.width(), body.height() + bar, QImage::Format_RGB32);
    out.fill(QColor(0x3d, 0x40, 0x5b));
    QPainter p(&out);
    p.setPen(Qt::white);
    QFont f = w->font();
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(10, 0, body.width() - 20, bar), Qt::AlignVCenter | Qt::AlignLeft, w->windowTitle());
    p.drawPixmap(0, bar, body);
    return out;
  }

  // Runs trigger; the first modal window that comes up (trigger may be blocked in its exec) is
  // saved as name and cancelled. A trigger that opens none is reported.
  void modal(const QString& name, const std::function<void()>& trigger,
             const std::function<void(QWidget*)>& prepare = {}) {
    bool seen = false;
    // While a nested box is awaited, the outer dialog is already the active modal widget.
    // Remembering it keeps the poll from saving and closing that dialog in place of the box.
    QWidget* before = QApplication::activeModalWidget();  // the dialog a nested box comes from
    // A timer does the watching because trigger may sit in a dialog's exec(): that inner event
    // loop keeps firing the timer, while code after trigger() would not be reached.
    QTimer poll;
    poll.setInterval(50);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || w == before) {
        // After three seconds without a new window the poll gives up, which also ends the wait
        // loop below and leads to the failure message.
        if (waited.elapsed() > 3000) poll.stop();
        return;
      }
      // Stopped at the first find, so no later tick handles another window under this name and the
      // loop after trigger() can end.
      poll.stop();
      seen = true;
      // Runs before the picture is taken, so the picture shows what prepare filled in. Nested
      // calls of modal() inside it save and close their own boxes first.
      if (prepare) prepare(w);
      save(w, name);
      // Closing the window is what lets a trigger blocked in exec() return. reject() gives a
      // dialog the cancelled result.
      if (auto* d = qobject_cast<QDialog*>(w))
        d->reject();
      else
        w->close();
    });
    // Has to start before trigger(): a blocking trigger returns only after the poll has closed its
    // window.
    poll.start();
    trigger();
    while (poll.isActive()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!seen) {
      std::fprintf(stderr, "screenshots: no window came up for %s\n", qPrintable(name));
      ++failures_;
    }
  }

  // The button of the window with this text, clicked as the operator does.
  void click(QWidget* window, const QString& text) {
    // The search covers children at every depth and wants the exact text; the first match is
    // clicked.
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
      if (b->text() == text) {
        // click() returns only when the connected slots are done, so a button that opens a dialog
        // with exec() blocks here. Such clicks belong inside modal(). A disabled button ignores
        // the click, and modal() then reports that no window came up.
        b->click();
        return;
      }
    std::fprintf(stderr, "screenshots: no button %s\n", qPrintable(text));
    ++failures_;
  }

  // Processes events for a fixed 150 ms instead of until the queue is empty, so short timers and
  // delayed repaints get their turn as well. Static because trayPicture() needs it without a
  // Shooter.
  static void settle() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 150) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }

  int failures() const { return failures_; }

 private:
  QString dir_;
  int failures_ = 0;
};

// The SMS gateway's balance answer, for the balance query's picture: every request gets "1000".
class BalanceStandIn : public QTcpServer {
 public:
  BalanceStandIn() {
    // Port 0 lets the system pick a free port; main reads it with serverPort() and writes it to
    // smsport. The server answers only while this thread's event loop runs.
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
      // One signal can stand for several waiting connections, so they are taken until none is
      // left.
      while (QTcpSocket* s = nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, s, [s] {
          // peek() leaves the bytes in the socket, so a request that arrives in pieces is looked
          // at again from its start until the blank line after its headers is there.
          if (!s->peek(4096).contains("\r\n\r\n")) return;
          s->readAll();
          // Content-Length 4 is the length of "1000"; a longer answer needs both changed.
          s->write("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\n1000");
          // The socket closes only after the answer has been written out, and its disconnected
          // signal then deletes it.
          s->disconnectFromHost();
        });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
};

// Binds to port 0, notes the number the system gave and releases the port on return, so that the
// gateway or the terminal socket can bind it afterwards.
quint16 freeUdpPort() {
  QUdpSocket s;
  s.bind(QHostAddress::LocalHost, 0);
  return s.localPort();
}

// A few terminal requests, so the console shows a morning's exchanges.
void playTerminal(quint16 gatewayPort, QUdpSocket& terminal) {
  const char* requests[] = {"101#0#02#0#P0001#R0001#2#",
                            "101#0#04#0#P0001#0#1#001#",
                            "101#0#00#0#J0001#",
                            "101#0#06#0#S0001##2#G02#",
                            "101#0#20#0#2#",
                            "101#0#07#7##"};
  for (const char* r : requests) {
    terminal.writeDatagram(store::gbk::encode(QString::fromUtf8(r)), QHostAddress::LocalHost, gatewayPort);
    // Each request waits up to two seconds for its reply before the next is sent, which keeps the
    // exchanges in order on the console. The gateway runs in this same thread, so events must be
    // processed meanwhile or it could never answer.
    QElapsedTimer t;
    t.start();
    while (!terminal.hasPendingDatagrams() && t.elapsed() < 2000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    while (terminal.hasPendingDatagrams()) terminal.receiveDatagram();
  }
}

// The notification area as the desktop shows it: a strip of the panel with the icon, its menu
// opened above it (offscreen there is no panel to grab).
QImage trayPicture(QSystemTrayIcon* tray) {
  QMenu* menu = tray->contextMenu();
  // The menu has to be shown once to get its layout before it is grabbed; it is hidden again
  // because only its picture is used.
  menu->popup(QPoint(0, 0));
  Shooter::settle();
  const QPixmap items = menu->grab();
  menu->hide();
  const int panel = 32, margin = 12;
  // At least 260 wide, so the icon and the clock fit beside a narrow menu. A menu of 100 by 200
  // gives a picture of 260 by 256: 200 for the menu, 32 for the panel and two margins of 12.
  const int width = std::max(items.width() + 2 * margin, 260);
  QImage out(width, items.height() + panel + 2 * margin, QImage::Format_RGB32);
  out.fill(QColor(0x5a, 0x7a, 0x9a));
  QPainter p(&out);
  const QRect strip(0, out.height() - panel, width, panel);
  p.fillRect(strip, QColor(0x2b, 0x2d, 0x3a));
  // Counted from the right: the margin, 60 for the clock, then the 24 pixel icon. In a picture 260
  // wide it starts at 164, and 4 pixels down centre it in the 32 pixel strip.
  const QRect icon(width - margin - 24 - 60, strip.top() + 4, 24, 24);
  p.fillRect(icon.adjusted(-4, -2, 4, 2), QColor(0x4a, 0x4d, 0x66));
  p.drawPixmap(icon, tray->icon().pixmap(24, 24));
  p.setPen(Qt::white);
  p.drawText(QRect(width - margin - 56, strip.top(), 56, panel), Qt::AlignCenter, QStringLiteral("10:30"));
  // Centres the menu over the icon, but not left of the margin, with half a margin between menu
  // and panel.
  const QPoint at(std::max(margin, icon.center().x() - items.width() / 2), strip.top() - margin / 2 - items.height());
  // Shifts a wide menu left until it ends at the right margin. With a menu of 200 in a width of
  // 260, at.x() is 75 and the end would be 275; the limit is 248, so it is drawn at 48. A menu
  // that fits is shifted by 0.
  p.drawPixmap(at.x() + std::min(0, width - margin - (at.x() + items.width())), at.y(), items);
  return out;
}

void roomlinkPictures(Shooter& shot, const QString& iniPath, const store::Clock& clock) {
  store::IniFile ini(iniPath);
  common::MessageBoxOperator op;
  roomlink::Tfmmain window(clock, op, gateway::commandTable());
  if (!window.startUp(ini, QCoreApplication::applicationFilePath())) return;
  window.resize(kWindowSize);
  window.show();
  QUdpSocket terminal;
  // The terminal socket takes the port that connect.ini names and is bound before the first
  // request, so that replies sent to that port reach it.
  terminal.bind(QHostAddress::LocalHost, quint16(ini.read(QStringLiteral("terminalport")).toUInt()));
  // Comes after startUp(), when the gateway can answer, and before the main picture, which shows
  // the exchanges.
  playTerminal(quint16(ini.read(QStringLiteral("gatewayport")).toUInt()), terminal);
  shot.save(&window, QStringLiteral("roomlink-main"));
  if (auto* tray = window.findChild<QSystemTrayIcon*>()) shot.saveImage(trayPicture(tray), "roomlink-tray", "tray");
  window.toggleNetworkSetup();
  shot.save(&window, QStringLiteral("roomlink-network-setup"));
  // The second toggle hides the network setup again, so later pictures start from the normal
  // window.
  window.toggleNetworkSetup();
  shot.modal(
      QStringLiteral("roomlink-settings"), [&] { shot.click(&window, QStringLiteral("系统设置")); },
      [&](QWidget* dialog) {
        // Saving brings up a box over the settings dialog. This inner call pictures and closes
        // that box, then the outer call pictures the dialog itself.
        shot.modal(QStringLiteral("roomlink-settings-saved"), [&] { shot.click(dialog, QStringLiteral("保存")); });
      });
  shot.modal(QStringLiteral("roomlink-menu-download-question"),
             [&] { shot.click(&window, QStringLiteral("项目下载")); });
  // The question is cancelled like any other modal window; the calls below rely on the window
  // still being there.
  shot.modal(QStringLiteral("roomlink-close-question"), [&] { window.close(); });
  shot.modal(QStringLiteral("roomlink-end-question"), [&] { window.endProgram(); });
  // The failure report is called directly with a ready reason, so the picture needs no broken
  // database.
  shot.modal(QStringLiteral("roomlink-connect-failed"),
             [&] { common::reportStartUpFailure(op, lcRoomlink(), QStringLiteral("unable to open database file")); });
  window.service().stopCollection();
}

void textpostPictures(Shooter& shot, const QString& iniPath, store::Db& db, const store::Clock& clock,
                      const QString& numbersFolder) {
  const QDateTime now = clock.now();
  // The states matter to later steps: the waiting row brings up the question at start-up, and the
  // failed row is the one whose right-click menu is pictured near the end.
  const struct {
    const char* name;
    const char* phone;
    const char* text;
    const char* state;
    const char* type;
  } rows[] = {
      {"王先生", "13810007919", "尊敬的会员您好：您本次消费共148,结账验证码为：{402815}", "已发送", "会员验证"},
      {"经理", "13800000009", "营业日期:2026-12-15,总客数:12,其中：现金:金额(1280)", "已发送", "营业短信"},
      {"李先生", "13810015838", "本周足疗八折，欢迎光临。", "等待发送", "营业短信"},
      {"张先生", "13810023757", "本周足疗八折，欢迎光临。", "发送失败", "营业短信"},
  };
  // Inserted before the window is made, so it finds these rows at start-up. All carry the fixed
  // clock's time.
  for (const auto& r : rows)
    db.exec(
        QStringLiteral("insert into sms_mess (fname, fphone, fmess, fstate, fdatetime, ftype, fadg, fcount) "
                       "values (?, ?, ?, ?, ?, ?, ?, ?)"),
        {QString::fromUtf8(r.name), QString::fromUtf8(r.phone), QString::fromUtf8(r.text), QString::fromUtf8(r.state),
         now, QString::fromUtf8(r.type), QStringLiteral("411623"), QStringLiteral("1")});

  // The day so far, for the generated business report: takings per payment and item, 12 guests.
  for (const auto& [kind, amount] : {std::pair{"现金", "1280"}, std::pair{"会员卡", "560"}})
    db.exec(QStringLiteral("insert into zy_yehz (ftype, fje) values (?, ?)"),
            {QString::fromUtf8(kind), QString::fromUtf8(amount)});
  db.exec(QStringLiteral("insert into zy_yehzfwhz (fspname, fcount, fssje) values (?, ?, ?)"),
          {QStringLiteral("足疗"), QStringLiteral("5"), QStringLiteral("490")});
  // The item's name is copied from zy_sp, so this adds a row only if the demo data holds item 001.
  // Its time is ten minutes before the clock's, 10:20.
  db.exec(QStringLiteral("insert into zy_xfclienthis (fxfdid, fspid, fspname, fcount, fddtime) "
                         "select 'D0001', fspid, fspname, '12', ? from zy_sp where fspid = '001'"),
          {now.addSecs(-600)});

  store::IniFile ini(iniPath);
  sms::SmsSettings settings = sms::readSmsSettings(ini);
  // Built before settings is moved into the window below; afterwards settings.gateway could no
  // longer be relied on.
  sms::HttpSmsGateway gateway(settings.gateway);
  // The window works on a connection of its own, opened from connect.ini, while db stays the one
  // used for adding the rows.
  auto own = common::openDatabase(ini, clock);
  common::MessageBoxOperator op;
  textpost::Tfmmain window(*own, clock, ini, std::move(settings), gateway, op);
  window.resize(kWindowSize);
  window.show();
  // A waiting message at start-up: the question comes first.
  shot.modal(QStringLiteral("textpost-waiting-question"), [&] { window.startUp(); });
  window.service().refreshStatus();
  shot.save(&window, QStringLiteral("textpost-main"));
  if (auto* pages = window.findChild<QTabWidget*>()) {
    // The page is found by its caption, so the order of the tabs can change without breaking the
    // picture.
    for (int i = 0; i < pages->count(); ++i)
      if (pages->tabText(i) == QStringLiteral("信息发送查询")) pages->setCurrentIndex(i);
    shot.click(&window, QStringLiteral("查找"));
    shot.save(&window, QStringLiteral("textpost-query"));
    // Puts the first page back for the pictures that show the main window again.
    pages->setCurrentIndex(0);
  }
  // The member list fills when a member type is chosen: every member.
  shot.modal(
      QStringLiteral("textpost-member-send"), [&] { shot.click(&window, QStringLiteral("会员群发")); },
      [](QWidget* dialog) {
        if (auto* type = dialog->findChild<QComboBox*>()) {
          // An editable box takes the text as if typed; a fixed one changes only if its list holds
          // exactly this text.
          if (type->isEditable())
            type->setEditText(QStringLiteral("全部对象"));
          else
            type->setCurrentText(QStringLiteral("全部对象"));
        }
      });
  shot.modal(
      QStringLiteral("textpost-import"), [&] { shot.click(&window, QStringLiteral("导入")); },
      [&](QWidget* dialog) {
        QStringList numbers;
        // Pads i to four digits: 2 becomes 0002 and, after the seven fixed digits, completes an
        // eleven-digit number. The field gets one number per line.
        for (int i = 0; i < 3; ++i) numbers << QStringLiteral("1391000%1").arg(i, 4, 10, QLatin1Char('0'));
        if (auto* memo = dialog->findChild<QPlainTextEdit*>(QStringLiteral("Memo1")))
          memo->setPlainText(numbers.join(QLatin1Char('\n')));
        if (auto* memo = dialog->findChild<QPlainTextEdit*>(QStringLiteral("Memo2")))
          memo->setPlainText(QStringLiteral("本周足疗八折，欢迎光临。"));
        // Saved only after both fields are filled. The dialog has to stay open after the box,
        // because the steps below still click in it.
        shot.modal(QStringLiteral("textpost-import-saved"), [&] { shot.click(dialog, QStringLiteral("保存")); });
        // "读取文件": the chooser on a folder of number files, in detail view.
        shot.modal(
            QStringLiteral("textpost-file-chooser"), [&] { shot.click(dialog, QStringLiteral("读取文件")); },
            [&](QWidget* w) {
              auto* chooser = qobject_cast<QFileDialog*>(w);
              // If some other window came up, it is left as it is and modal() still saves it.
              if (!chooser) return;
              chooser->resize(720, 400);
              chooser->setViewMode(QFileDialog::Detail);
              chooser->setDirectory(numbersFolder);
              // The file list is read in the background. The wait lets the names and sizes arrive
              // before the columns are fitted to them; fitted earlier, they would be sized for an
              // empty list.
              QElapsedTimer listed;
              listed.start();
              while (listed.elapsed() < 800) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
              if (auto* details = chooser->findChild<QTreeView*>())
                for (int c = 0; c < 4; ++c) details->resizeColumnToContents(c);
            });
        // The window a long import or export shows, as its first batch leaves it.
        sms::deskui::WorkProgress progress(dialog, QStringLiteral("导入短信"));
        // Reports 1200 of 3000 done, 40 percent, without importing anything. progress lives until
        // the end of this function, so its window has to be saved before that.
        progress.callback()(1200, 3000);
        if (auto* shown = dialog->findChild<QProgressDialog*>()) shot.save(shown, QStringLiteral("textpost-progress"));
      });
  shot.modal(
      QStringLiteral("textpost-send-settings"), [&] { shot.click(&window, QStringLiteral("发送设置")); },
      [&](QWidget* dialog) {
        // The query goes to the BalanceStandIn in this process through smshost and smsport, and is
        // answered while modal() keeps events running.
        shot.modal(QStringLiteral("textpost-balance"), [&] { shot.click(dialog, QStringLiteral("余额查询")); });
        shot.modal(QStringLiteral("textpost-send-settings-saved"), [&] { shot.click(dialog, QStringLiteral("保存")); });
      });
  shot.modal(
      QStringLiteral("textpost-business-report"), [&] { shot.click(&window, QStringLiteral("营业短信设置")); },
      [&](QWidget* dialog) {
        // The report is generated before saving, from the takings, the item and the guest count
        // inserted above.
        shot.click(dialog, QStringLiteral("自动生成"));
        shot.modal(QStringLiteral("textpost-report-saved"), [&] { shot.click(dialog, QStringLiteral("保存")); });
      });
  // Opens the question and cancels it, like the other questions here.
  shot.modal(QStringLiteral("textpost-delete-waiting"), [&] { shot.click(&window, QStringLiteral("删除等待发送")); });

  // Without the gateway password the service refuses to start, naming what is missing.
  shot.modal(QStringLiteral("textpost-start-refused"), [&] { shot.click(&window, QStringLiteral("开启服务")); });
  // A message typed at the desk and saved.
  if (auto* phone = window.findChild<QLineEdit*>(QStringLiteral("Edit2")))
    phone->setText(QStringLiteral("13810031676"));
  if (auto* text = window.findChild<QPlainTextEdit*>(QStringLiteral("Memo1")))
    text->setPlainText(QStringLiteral("您预约的足疗今天 19:00 开始，欢迎光临。"));
  shot.modal(QStringLiteral("textpost-add-saved"), [&] { shot.click(&window, QStringLiteral("新增发送")); });
  // The failed message's right-click menu.
  window.service().refreshStatus();
  QTableView* live = window.liveList();
  // Column 4 holds the state. Selecting the row also makes it the current one, which the next
  // statement reads; with several failed rows the last would win.
  for (int r = 0; r < live->model()->rowCount(); ++r)
    if (live->model()->index(r, 4).data().toString() == QStringLiteral("发送失败")) live->selectRow(r);
  const QModelIndex failed = live->currentIndex();
  // visualRect counts from the viewport, below the header. That is why the point is mapped to the
  // screen through viewport() and not through the table, which would put the menu too high.
  const QRect cell = live->visualRect(live->model()->index(failed.row(), 1));
  shot.saveImage(shot.withMenu(&window, window.liveMenu(), live->viewport()->mapToGlobal(cell.center())),
                 QStringLiteral("textpost-resend-menu"), "QMenu");
  // What a second copy shows before it ends.
  shot.modal(QStringLiteral("textpost-already-running"),
             [&] { op.inform(QStringLiteral("信息"), sms::alreadyRunningText()); });
}

}  // namespace

int main(int argc, char** argv) {
  if (const int rc = common::answerHelpOrVersion(argc, argv, "screenshots", kUsage); rc >= 0) return rc;
  // Exactly one argument is taken, and one that starts with a dash is treated as a mistyped option
  // instead of a folder name.
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
  }
  // Pictures are made without a desktop; the demo's secrets and exports stay in its own folder.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Holds the database, connect.ini, key file and exports of the run, and is removed with its
  // contents when main returns. The pictures go to DIR and stay.
  QTemporaryDir tmp;
  // The variables are set before QApplication and the programs' code run, so whatever reads them
  // later finds the temporary folder.
  qputenv("PARLOUR_KEY_FILE", tmp.filePath(QStringLiteral("machine.key")).toLocal8Bit());
  qputenv("PARLOUR_EXPORT_DIR", tmp.path().toLocal8Bit());
  QApplication app(argc, argv);
  // Windows open and close all through the run; without this, closing the last visible one could
  // ask the application to quit.
  app.setQuitOnLastWindowClosed(false);
  // The programs' own Chinese: 确定/取消, Qt's dialogs, calendars.
  if (!common::installQtTranslations()) return 1;
  const QString dir = QString::fromLocal8Bit(argv[1]);
  // mkpath also succeeds when the folder already exists, so a second run writes over the earlier
  // pictures.
  if (!QDir().mkpath(dir)) {
    std::fprintf(stderr, "screenshots: cannot make %s\n", argv[1]);
    return 1;
  }

  // A fixed time keeps the dates in the demo data and in whatever reads this clock the same from
  // run to run.
  store::FixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(10, 30, 0)));
  const QString dbPath = tmp.filePath(QStringLiteral("parlour.db"));
  const QString iniPath = tmp.filePath(QStringLiteral("connect.ini"));
  try {
    auto db = store::schema::createSqlite(dbPath, clock);
    addDemoParlour(*db);
    store::IniFile ini(iniPath);
    // Made before the key list, which needs its port, and kept until the end of the block, so it
    // is still listening when the balance picture is taken.
    BalanceStandIn balance;
    // Both hosts involved are this machine, so no message leaves it. The list has no gateway
    // password, which the picture of the refused start depends on.
    const QList<std::pair<QString, QString>> keys = {
        {QStringLiteral("connectstring"), QStringLiteral("Provider=SQLite;Data Source=") + dbPath},
        {QStringLiteral("autocj"), QStringLiteral("1")},
        {QStringLiteral("autolp"), QStringLiteral("1")},
        {QStringLiteral("fjz"), QStringLiteral("1")},
        {QStringLiteral("gatewayport"), QString::number(freeUdpPort())},
        {QStringLiteral("terminalport"), QString::number(freeUdpPort())},
        {QStringLiteral("smshost"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("smsport"), QString::number(balance.serverPort())},
        {QStringLiteral("smsuser"), QStringLiteral("parlour")},
        {QStringLiteral("smsid"), QStringLiteral("411623")},
        {QStringLiteral("smsqm"), QStringLiteral("【朔岚足浴】")},
        {QStringLiteral("smsalarmcount"), QStringLiteral("100")},
        {QStringLiteral("smsalarmphone"), QStringLiteral("13800000009")},
        {QStringLiteral("smsphone"), QStringLiteral("13800000009,")},
    };
    // All keys are in the file before either program reads it; the picture functions open
    // connect.ini anew by its path.
    for (const auto& [k, v] : keys) ini.write(k, v);
    // Written in GBK beside connect.ini, before the Textpost window is made.
    QFile message(tmp.filePath(QStringLiteral("message.txt")));
    if (message.open(QIODevice::WriteOnly))
      message.write(
          store::gbk::encode(QStringLiteral("营业日期\r\n,\r\n总客数\r\n,\r\n其中\r\n现金\r\n,\r\n足疗\r\n")));
    message.close();

    Shooter shot(dir);
    // Both programs work on the same database, so the Textpost pictures come after whatever the
    // terminal requests here have changed.
    roomlinkPictures(shot, iniPath, clock);
    // Number files for the import's chooser, in a folder of their own.
    const QString numbersFolder = tmp.filePath(QStringLiteral("号码文件"));
    QDir().mkpath(numbersFolder);
    // Two files of different length give the chooser's list something to show: at 13 bytes a line,
    // eleven digits and the line end, they are 3900 and 15600 bytes.
    for (const auto& [name, count] : {std::pair{"会员号码.txt", 300}, std::pair{"活动名单.csv", 1200}}) {
      QFile f(QDir(numbersFolder).filePath(QString::fromUtf8(name)));
      if (f.open(QIODevice::WriteOnly))
        for (int i = 0; i < count; ++i) f.write(QByteArray::number(13900000000LL + i) + "\r\n");
    }
    textpostPictures(shot, iniPath, *db, clock, numbersFolder);
    // One failed picture is enough for exit code 1, though all that could be made have been
    // written.
    return shot.failures() == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    // An exception ends the run at once, unlike a counted failure; pictures saved before it stay
    // in DIR.
    std::fprintf(stderr, "screenshots: %s\n", e.what());
    return 1;
  }
}
