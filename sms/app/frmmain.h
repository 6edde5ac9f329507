#pragma once
#include <QMainWindow>
#include <functional>

#include "common/background_call.h"
#include "common/operator.h"
#include "sms/service/service.h"

namespace sms {
struct MessageFields;
}  // namespace sms
class QAbstractItemModel;
class QMenu;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace textpost {

class MessageTableModel;

// Main window of Textpost: control window of the send service and the staff's message desk.
// Its buttons wire the desk commands (sms/desk) to the message panel and the lists; its questions
// and boxes go to the operator it is given (message boxes in the program, a script in tests).
class Tfmmain : public QMainWindow {
  Q_OBJECT
 public:
  // How long a statement of the window waits for a lock another program holds before it fails.
  static constexpr int kDeskLockWaitMs = 2000;
  // Room beside a button's text for its frame and margins.
  static constexpr int kButtonPadding = 20;

  Tfmmain(store::Db& db, const store::Clock& clock, store::IniFile& ini, sms::SmsSettings settings,
          sms::SmsGateway& gateway, common::Operator& op, QWidget* parent = nullptr);

  // The start-up steps after the connection: waiting-messages question, fautosend, received page hidden.
  void startUp();

  sms::TextpostService& service() { return service_; }
  // The button showing this text, or null.
  QPushButton* button(const QString& text) const;
  QLabel* statusPanel(int i) const { return panels_[i]; }
  QTabWidget* pages() const { return pages_; }
  QTableView* liveList() const { return liveView_; }
  QTableView* queryList() const { return queryView_; }
  QMenu* liveMenu() const { return liveMenu_; }
  // The export of the page that shows; returns the file written (empty when nothing was written).
  QString exportList();
  // What opens an exported file with the desktop's spreadsheet program; false when it cannot.
  void setFileOpener(std::function<bool(const QString&)> open) { openFile_ = std::move(open); }
  MessageTableModel* liveModel() const { return liveModel_; }
  // "测试信息" waits for the gateway on a thread of its own; its box comes once the answer is back.
  bool testSendInFlight() const { return testCall_.inFlight(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildButtonBar();
  void buildMessagePanel(QWidget* host);
  void buildPages(QWidget* host);
  void buildStatusBar();
  void filterChanged();
  void showLiveList(const sms::MessageRows& rows);
  void showCounts(const sms::StatusCounts& c);
  void wireDesk();
  void startService();
  void stopService();
  void exportShown();
  void openImport();
  void openMemberSend();
  void openSendSettings();
  void openReportSettings();
  sms::MessageFields fields() const;
  // fid of the live list's current row, or empty.
  QString currentFid() const;
  // Runs a desk command; an error goes to the general error box.
  void command(const char* name, const std::function<void()>& body);
  void rowClicked();
  void search();
  void addMessage();
  void modifyMessage();
  void deleteMessage();
  void deleteWaiting();
  void resend();
  void testSend();
  void testAnswered();
  // Name, phone and content hold only what GBK can carry; else the operator is told.
  bool typedTextsFit();

  store::Db& db_;
  const store::Clock& clock_;
  store::IniFile& ini_;
  QMenu* liveMenu_ = nullptr;

  common::Operator& op_;  // before service_, which asks it at start-up
  sms::TextpostService service_;
  QWidget* buttonBar_ = nullptr;
  QList<QPushButton*> buttons_;
  QPushButton* testButton_ = nullptr;
  QLineEdit* nameEdit_ = nullptr;
  QLineEdit* phoneEdit_ = nullptr;
  QLineEdit* productEdit_ = nullptr;
  QPlainTextEdit* messEdit_ = nullptr;
  QDateEdit* fromDate_ = nullptr;
  QDateEdit* toDate_ = nullptr;
  QComboBox* typeBox_ = nullptr;
  QComboBox* stateBox_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QTableView* liveView_ = nullptr;
  QTableView* receivedView_ = nullptr;
  QTableView* queryView_ = nullptr;
  MessageTableModel* liveModel_ = nullptr;
  MessageTableModel* receivedModel_ = nullptr;
  MessageTableModel* queryModel_ = nullptr;
  QLabel* panels_[4] = {};
  std::function<bool(const QString&)> openFile_;
  QString testReply_;    // written by the test call's thread, read after it has finished
  QString testFailure_;  // likewise, with testFailed_
  bool testFailed_ = false;
  // Last: destroyed first, it waits for a call in flight that writes the two above.
  common::BackgroundCall testCall_;
};

}  // namespace textpost
