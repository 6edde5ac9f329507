#pragma once
#include <QMainWindow>

#include "common/operator.h"
#include "sms/service/service.h"

class MessageTableModel;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

// Main window of Textpost: control window of the send service and the staff's message desk.
// The desk commands are wired by the desk; until then their buttons stay disabled.
class Tfmmain : public QMainWindow, public common::Operator {
  Q_OBJECT
 public:
  Tfmmain(Db& db, const Clock& clock, IniFile& ini, SmsSettings settings, SmsGateway& gateway,
          QWidget* parent = nullptr);

  // The start-up steps after the connection: waiting-messages question, fautosend, received page hidden.
  void startUp();

  TextpostService& service() { return service_; }
  QPushButton* button(const QString& text) const;
  QLabel* statusPanel(int i) const { return panels_[i]; }
  QTabWidget* pages() const { return pages_; }
  QTableView* liveList() const { return liveView_; }
  QTableView* queryList() const { return queryView_; }
  MessageTableModel* liveModel() const { return liveModel_; }

  bool confirm(const QString& caption, const QString& text, Icon icon = Icon::Question) override;
  void inform(const QString& caption, const QString& text, Icon icon = Icon::Information) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildButtonBar();
  void buildMessagePanel(QWidget* host);
  void buildPages(QWidget* host);
  void buildStatusBar();
  void filterChanged();
  void showLiveList(const QList<Row>& rows);
  void showCounts(const StatusCounts& c);

  TextpostService service_;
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
};
