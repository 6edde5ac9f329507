#pragma once
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

#include "gateway/service/gateway_service.h"

class QFrame;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace roomlink {

// The console in the window: a plain text area that only the datagram handler empties.
class WidgetConsole : public gateway::Console {
 public:
  explicit WidgetConsole(QPlainTextEdit* memo) : memo_(memo) {}
  void line(const QString& text) override;
  int lineCount() const override { return lines_; }
  void clear() override;

 private:
  QPlainTextEdit* memo_;
  int lines_ = 0;
};

// Roomlink's main window "房态版数据采集": the operator's panel, the console and the
// notification-area icon. It owns the gateway service and only wires widgets to it.
class Tfmmain : public QMainWindow {
  Q_OBJECT
 public:
  // A memory guard for a console that only scheduler lines ever fill; datagrams empty it at 5000.
  static constexpr int kConsoleBlockGuard = 50000;
  // The network fields show a whole address: the widest text and the field's frame and margins.
  static inline const QString kWidestAddress = QStringLiteral("255.255.255.255");
  static constexpr int kAddressFieldPadding = 24;
  // Console line of "退出采集" on a desktop without a notification area.
  static inline const QString kMinimizedNoTray =
      QStringLiteral("桌面没有通知区域，窗口已最小化到任务栏，数据采集继续运行");

  Tfmmain(const store::Clock& clock, common::Operator& op, const gateway::CommandTable& table,
          QWidget* parent = nullptr);
  ~Tfmmain() override;

  // The gateway start-up (see GatewayService::startUp).
  bool startUp(const store::IniFile& ini, const QString& programFile);
  gateway::GatewayService& service() { return *service_; }
  gateway::Console& console() { return console_; }

  // Network-setup controls shown or hidden (a double-click on the panel switches them).
  void toggleNetworkSetup();
  // "退出采集" in the icon's menu: ends the program after the operator's confirmation.
  void endProgram();
  // "打开主界面" in the icon's menu.
  void showAgain();
  // "退出采集" on the panel: hidden to the notification area, or minimised where there is none.
  void hideWindow();
  // Whether the desktop has a notification area; QSystemTrayIcon's answer unless a test sets it.
  void setTrayCheck(std::function<bool()> available) { trayAvailable_ = std::move(available); }

 signals:
  // The operator confirmed ending the program; the application quits next.
  void programEnding();

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QPushButton* addButton(const QString& name, const QString& text, bool built);
  void startCollection();
  void stopCollection();
  // "手动重置技师排位": the shift check's manual reset; an error is shown in a box.
  void resetRanking();
  void downloadMenu();
  void setUpTerminalNetwork();
  void openSettings();
  // A button's error: its reason to the log, the operator's text of it to an error box.
  void reportError(const char* what, const std::exception& e);
  void quitProgram();

  common::Operator& op_;
  QFrame* panel_;
  QHBoxLayout* buttonRow_ = nullptr;
  QPlainTextEdit* memo_;
  WidgetConsole console_;
  QList<QWidget*> networkSetup_;
  QSystemTrayIcon* tray_;
  std::function<bool()> trayAvailable_;
  std::unique_ptr<gateway::GatewayService> service_;
  std::unique_ptr<store::IniFile> ini_;  // connect.ini as read at start-up; the settings dialog writes it
  bool ending_ = false;
};

}  // namespace roomlink
