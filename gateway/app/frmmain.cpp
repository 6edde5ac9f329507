/*
 * Builds the main window in code and turns its clicks into calls on the gateway service it owns.
 * The constructor lays out panel, console and tray icon and creates the service; startUp must
 * follow, because it stores the settings file that the settings dialog needs. Several slots catch
 * what the service throws and hand it to reportError. Hiding the window leaves the service alone,
 * while the tray menu's end entry and the window's close button both ask first and then meet in
 * quitProgram, where ending_ keeps closeEvent from asking again.
 */
#include "gateway/app/frmmain.h"

#include "common/log.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "common/error_text.h"
#include "common/log.h"
#include "gateway/settings/frmsysset.h"
#include "store/config.h"

namespace roomlink {

void WidgetConsole::line(const QString& text) {
  // The count goes up by one per call, not per text block: a text with a line break adds two
  // blocks but one line. It also keeps rising after the memo starts dropping its oldest blocks, so
  // lineCount() can exceed what is on screen.
  memo_->appendPlainText(text);
  ++lines_;
}

void WidgetConsole::clear() {
  memo_->clear();
  lines_ = 0;
}

Tfmmain::Tfmmain(const store::Clock& clock, common::Operator& op, const gateway::CommandTable& table, QWidget* parent)
    : QMainWindow(parent),
      op_(op),
      panel_(new QFrame),
      memo_(new QPlainTextEdit),
      console_(memo_),
      tray_(new QSystemTrayIcon(this)),
      trayAvailable_(&QSystemTrayIcon::isSystemTrayAvailable) {
  setObjectName(QStringLiteral("Tfmmain"));
  setWindowTitle(QStringLiteral("房态版数据采集"));
  // console_ is declared before service_ and so outlives it; the memo behind it is a child widget
  // and goes later still, in the base class destructor. Keep that order, so that a line written
  // during the service's destruction still has a target.
  service_ = std::make_unique<gateway::GatewayService>(clock, console_, op, table);

  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  panel_->setObjectName(QStringLiteral("Panel1"));
  panel_->setFrameShape(QFrame::StyledPanel);
  // Two rows, so that the buttons and the network fields both keep their width on a 1024 px screen.
  auto* rows = new QVBoxLayout(panel_);
  // Must exist before the first addButton call, which appends to it.
  buttonRow_ = new QHBoxLayout;
  auto* row = new QHBoxLayout;
  rows->addLayout(buttonRow_);
  rows->addLayout(row);

  connect(addButton(QStringLiteral("Button1"), QStringLiteral("开始采集"), true), &QPushButton::clicked, this,
          &Tfmmain::startCollection);
  connect(addButton(QStringLiteral("Button2"), QStringLiteral("关闭采集"), true), &QPushButton::clicked, this,
          &Tfmmain::stopCollection);
  connect(addButton(QStringLiteral("Button3"), QStringLiteral("缺技师自动排钟"), true), &QPushButton::clicked, this,
          [this] { service_->startScheduler(); });
  connect(addButton(QStringLiteral("Button4"), QStringLiteral("项目下载"), true), &QPushButton::clicked, this,
          &Tfmmain::downloadMenu);
  connect(addButton(QStringLiteral("Button5"), QStringLiteral("系统设置"), true), &QPushButton::clicked, this,
          &Tfmmain::openSettings);
  // This button only hides or minimises the window; the tray menu entry with the same text is the
  // one that ends the program.
  connect(addButton(QStringLiteral("Button6"), QStringLiteral("退出采集"), true), &QPushButton::clicked, this,
          &Tfmmain::hideWindow);
  connect(addButton(QStringLiteral("Button7"), QStringLiteral("手动重置技师排位"), true), &QPushButton::clicked, this,
          &Tfmmain::resetRanking);

  // Network setup: labels always shown, fields and button only after a double-click on the panel.
  const QStringList labels = {QStringLiteral("原ip"), QStringLiteral("新ip"), QStringLiteral("网关"),
                              QStringLiteral("服务器")};
  for (int i = 0; i < labels.size(); ++i) {
    auto* label = new QLabel(labels[i]);
    label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
    auto* edit = new QLineEdit;
    // The names run from Edit1 to Edit4 in the order of the labels. setUpTerminalNetwork finds the
    // fields by these names, so a change here must be made there too.
    edit->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
    // The pattern restricts the characters, not the form: an unfinished address such as 10.0
    // passes, and so does an empty field.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), edit));
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(kWidestAddress) + kAddressFieldPadding);
    edit->setVisible(false);
    row->addWidget(label);
    row->addWidget(edit);
    networkSetup_ << edit;
  }
  QPushButton* setup = addButton(QStringLiteral("Button8"), QStringLiteral("设置交换机IP"), true);
  // addButton has put the button at the end of the upper row; it is moved to the lower one, behind
  // the fields it submits.
  buttonRow_->removeWidget(setup);
  row->addWidget(setup);
  setup->setVisible(false);
  connect(setup, &QPushButton::clicked, this, &Tfmmain::setUpTerminalNetwork);
  networkSetup_ << setup;
  row->addStretch();
  buttonRow_->addStretch();
  // The panel is a plain QFrame without a double-click signal, so eventFilter watches its events
  // instead.
  panel_->installEventFilter(this);

  memo_->setObjectName(QStringLiteral("Memo1"));
  memo_->setReadOnly(true);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Beyond this number of blocks the memo drops its oldest ones by itself.
  memo_->setMaximumBlockCount(kConsoleBlockGuard);
  layout->addWidget(panel_);
  layout->addWidget(memo_, 1);
  setCentralWidget(central);

  tray_->setObjectName(QStringLiteral("TrayIcon1"));
  tray_->setIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
  tray_->setToolTip(windowTitle());
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("PopupMenu1"));
  QAction* show = menu->addAction(QStringLiteral("打开主界面"), this, &Tfmmain::showAgain);
  show->setObjectName(QStringLiteral("N1"));
  menu->addSeparator();
  QAction* end = menu->addAction(QStringLiteral("退出采集"), this, &Tfmmain::endProgram);
  end->setObjectName(QStringLiteral("N3"));
  tray_->setContextMenu(menu);
  // Other reasons are passed over, so a right click (Context) opens the menu without also bringing
  // up the window.
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
    if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) showAgain();
  });
  tray_->show();
}

Tfmmain::~Tfmmain() = default;

// False means that the service does not want this program to go on, and the caller then ends it;
// exceptions pass through to the caller. Faulty settings are no failure: they are shown in one box
// and the result is still true.
bool Tfmmain::startUp(const store::IniFile& ini, const QString& programFile) {
  // A copy of its own, so the settings dialog can use it long after the caller's object has served
  // its purpose.
  ini_ = std::make_unique<store::IniFile>(ini);
  if (!service_->startUp(ini, programFile)) return false;
  // The console lines scroll away; a value that stops clock-outs must be seen at once.
  const QStringList& problems = service_->settings().problems;
  if (!problems.isEmpty())
    op_.inform(QStringLiteral("系统提示"),
               problems.join(QLatin1Char('\n')) + QStringLiteral("\n请在“系统设置”中改正后重新启动。"),
               common::Operator::Icon::Warning);
  return true;
}

QPushButton* Tfmmain::addButton(const QString& name, const QString& text, bool built) {
  auto* b = new QPushButton(text);
  b->setObjectName(name);
  b->setEnabled(built);  // the buttons of features still to come are there but not yet usable
  // The layout belongs to the panel, so the panel becomes the button's parent and deletes it.
  buttonRow_->addWidget(b);
  return b;
}

void Tfmmain::startCollection() {
  // Qt does not support exceptions that leave a slot and travel through its event loop. Caught
  // here, a failed start costs the operator a message box and the window stays usable; the other
  // try blocks in the slots do the same.
  try {
    service_->startCollection();
  } catch (const std::exception& e) {
    reportError("collection not started:", e);
  }
}

void Tfmmain::stopCollection() { service_->stopCollection(); }

void Tfmmain::resetRanking() {
  try {
    service_->shiftCheck().manualReset(op_);
  } catch (const std::exception& e) {
    reportError("manual ranking reset failed:", e);
  }
}

void Tfmmain::reportError(const char* what, const std::exception& e) {
  // The log gets the raw reason, noquote() leaving out the quotation marks QDebug puts around a
  // QString; the box gets the wording meant for operators.
  qCWarning(lcRoomlink).noquote() << what << QString::fromUtf8(e.what());
  op_.inform(QStringLiteral("系统提示"), common::operatorText(e), common::Operator::Icon::Stop);
}

void Tfmmain::downloadMenu() {
  try {
    service_->downloadMenu();
  } catch (const std::exception& e) {
    reportError("menu download failed:", e);
  }
}

void Tfmmain::setUpTerminalNetwork() {
  // findChild gives null for an unknown name and the result is used unchecked, so the numbers must
  // match the names set in the constructor.
  auto field = [this](int n) { return findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(n))->text(); };
  try {
    // The order is that of the labels: old address, new address, gateway, server.
    service_->setUpTerminalNetwork({field(1), field(2), field(3), field(4)});
  } catch (const std::exception& e) {
    reportError("network setup failed:", e);
  }
}

void Tfmmain::openSettings() {
  if (!ini_) return;  // not started up
  try {
    gateway::Tfmsysset dialog(service_->settings(), *ini_, service_->clock(), op_, this);
    // Blocks until the dialog is closed, so the dialog can live on the stack and refer to the
    // window's own ini_.
    dialog.exec();
  } catch (const std::exception& e) {
    reportError("settings dialog:", e);
  }
}

void Tfmmain::toggleNetworkSetup() {
  // isHidden() tells whether the widget itself was hidden, whatever its window's state. With
  // isVisible() the controls of a hidden window would all count as invisible and could not be
  // switched off.
  for (QWidget* w : networkSetup_) w->setVisible(w->isHidden());
}

bool Tfmmain::eventFilter(QObject* watched, QEvent* e) {
  if (watched == panel_ && e->type() == QEvent::MouseButtonDblClick) {
    toggleNetworkSetup();
    // The double-click is used up here; other events go on to the base class.
    return true;
  }
  return QMainWindow::eventFilter(watched, e);
}

void Tfmmain::hideWindow() {
  // Asked at each call, so a notification area that appears or vanishes while the program runs is
  // taken into account.
  if (trayAvailable_()) {
    hide();
    return;
  }
  // Hidden without an icon to bring it back, the window could never be shown or ended again.
  showMinimized();
  console_.line(kMinimizedNoTray);
}

void Tfmmain::showAgain() {
  // show() leaves a minimised window minimised and unmapped: the minimised state goes, a
  // maximised one underneath it stays.
  setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  // raise() puts the window on top of the others, activateWindow() asks for the keyboard focus;
  // showing it does not ensure either.
  raise();
  activateWindow();
}

void Tfmmain::endProgram() {
  if (!op_.confirm(QStringLiteral("系统提示"), QStringLiteral("数据采集关闭将导致刷卡器无法使用，是否退出？"))) return;
  quitProgram();
}

void Tfmmain::quitProgram() {
  // Set before quit(), which may send the windows a close event first: closeEvent then accepts it
  // without a second question.
  ending_ = true;
  // Directly connected slots run to their end before quit() is called.
  emit programEnding();
  QCoreApplication::quit();
}

void Tfmmain::closeEvent(QCloseEvent* e) {
  if (ending_) {
    e->accept();
    return;
  }
  if (!op_.confirm(QStringLiteral("系统提示"), QStringLiteral("您确定要关闭数据采集吗？"))) {
    e->ignore();
    return;
  }
  e->accept();
  // Accepting the event merely closes the window. The program is set not to quit with its last
  // window, so it has to be ended explicitly.
  quitProgram();
}

}  // namespace roomlink
