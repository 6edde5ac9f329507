#include "sms/app/frmmain.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include "common/gbk_fields.h"
#include "common/log.h"
#include "sms/app/message_table_model.h"
#include "sms/desk/business_report.h"
#include "sms/desk/desk_ui.h"
#include "sms/desk/desk_words.h"
#include "sms/desk/import_dialog.h"
#include "sms/desk/member_send_dialog.h"
#include "sms/desk/message_desk.h"
#include "sms/desk/report_dialog.h"
#include "sms/desk/send_settings_dialog.h"
#include "sms/desk/xlsx_export.h"
#include "sms/service/gateway_client.h"
#include "store/clock.h"
#include "store/db.h"
#include "store/secret.h"
#include "store/vocabulary/sms.h"

namespace textpost {

namespace {
// These are tab indexes, so they must match the order of the addTab calls in buildPages. Search,
// delete and export all choose what to act on by them.
const int kLivePage = 0;
const int kReceivedPage = 1;
const int kQueryPage = 2;

// No desktop to open a file with: offscreen tests, a bare X server.
bool canOpenFiles() {
  const QString p = QGuiApplication::platformName();
  return p != QLatin1String("offscreen") && p != QLatin1String("minimal");
}
}  // namespace

Tfmmain::Tfmmain(store::Db& db, const store::Clock& clock, store::IniFile& ini, sms::SmsSettings settings,
                 sms::SmsGateway& gateway, common::Operator& op, QWidget* parent)
    : QMainWindow(parent),
      db_(db),
      clock_(clock),
      ini_(ini),
      op_(op),
      service_(db, clock, ini, std::move(settings), gateway, op_),
      openFile_([](const QString& path) {
        // Without a desktop (offscreen, a bare X server) nothing is tried.
        return !canOpenFiles() || QDesktopServices::openUrl(QUrl::fromLocalFile(path));
      }) {
  setObjectName(QStringLiteral("Tfmmain"));
  setWindowTitle(QStringLiteral("信息发送平台"));
  // Everything here runs on the window's thread: a lock held elsewhere must not freeze the desk.
  db_.setLockWait(kDeskLockWaitMs);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  buildButtonBar();
  layout->addWidget(buttonBar_);
  buildMessagePanel(central);
  buildPages(central);
  layout->addWidget(pages_, 1);
  setCentralWidget(central);
  buildStatusBar();

  connect(&service_, &sms::TextpostService::serviceStateChanged, panels_[0], &QLabel::setText);
  connect(&service_, &sms::TextpostService::liveListLoaded, this, &Tfmmain::showLiveList);
  connect(&service_, &sms::TextpostService::countsChanged, this, &Tfmmain::showCounts);
  filterChanged();
  wireDesk();
  // Its box must not open inside a unit of work that a nested event loop interrupted.
  testCall_.setBusyCheck([this] { return db_.unitOpen(); });
}

void Tfmmain::startUp() {
  service_.startUp();
  // Hiding a tab keeps its index, so the query page is still number 2 and the page constants stay
  // valid.
  pages_->setTabVisible(kReceivedPage, false);
}

// Builds the bar from one table, so that a button's text, handler and position are set in one
// place. All handlers share one signature: no arguments and no result.
void Tfmmain::buildButtonBar() {
  buttonBar_ = new QWidget(this);
  buttonBar_->setObjectName(QStringLiteral("Panel1"));
  // The filter lets the window see double-clicks on the bar itself; eventFilter uses them to
  // reveal the test button.
  buttonBar_->installEventFilter(this);
  auto* bar = new QHBoxLayout(buttonBar_);
  // Each button with what it does, in the bar's order.
  const struct {
    const char* text;
    void (Tfmmain::*handler)();
  } buttons[] = {
      {"开启服务", &Tfmmain::startService},      {"停止服务", &Tfmmain::stopService},
      {"会员群发", &Tfmmain::openMemberSend},    {"新增发送", &Tfmmain::addMessage},
      {"修改", &Tfmmain::modifyMessage},         {"删除", &Tfmmain::deleteMessage},
      {"删除等待发送", &Tfmmain::deleteWaiting}, {"查找", &Tfmmain::search},
      {"导出", &Tfmmain::exportShown},           {"导入", &Tfmmain::openImport},
      {"发送设置", &Tfmmain::openSendSettings},  {"营业短信设置", &Tfmmain::openReportSettings},
      {"测试信息", &Tfmmain::testSend},
  };
  // Object names count up with the table, Button1 for the first entry to Button13 for the last.
  // Inserting an entry in the middle renames every button after it.
  int number = 1;
  for (const auto& button : buttons) {
    auto* b = new QPushButton(QString::fromUtf8(button.text), buttonBar_);
    b->setObjectName(QStringLiteral("Button%1").arg(number++));
    // The style's minimum button width would make the bar wider than a 1024 px screen; the
    // whole text is enough.
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + kButtonPadding);
    bar->addWidget(b);
    connect(b, &QPushButton::clicked, this, button.handler);
    buttons_ << b;
  }
  bar->addStretch(1);
  // The test button is found by position, so its entry must remain the last one in the table.
  testButton_ = buttons_.last();
  testButton_->setVisible(false);
}

void Tfmmain::buildMessagePanel(QWidget* host) {
  auto* panel = new QWidget(host);
  panel->setObjectName(QStringLiteral("Panel2"));
  auto* grid = new QGridLayout(panel);
  auto field = [&](int row, int col, const char* label, QWidget* w, const QString& name) {
    w->setObjectName(name);
    grid->addWidget(new QLabel(QString::fromUtf8(label), panel), row, col * 2);
    grid->addWidget(w, row, col * 2 + 1);
  };
  nameEdit_ = new QLineEdit(panel);
  phoneEdit_ = new QLineEdit(panel);
  productEdit_ = new QLineEdit(panel);
  fromDate_ = new QDateEdit(service_.filter().from, panel);
  toDate_ = new QDateEdit(service_.filter().to, panel);
  fromDate_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  toDate_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  typeBox_ = new QComboBox(panel);
  typeBox_->setEditable(true);
  stateBox_ = new QComboBox(panel);
  stateBox_->setEditable(true);
  stateBox_->addItems(
      {store::sms_state::kWaiting, store::sms_state::kFailed, store::sms_state::kSent, store::sms_state::kAll});
  stateBox_->setCurrentText(store::sms_state::kAll);
  field(0, 0, "姓名：", nameEdit_, QStringLiteral("Edit1"));
  field(0, 1, "电话：", phoneEdit_, QStringLiteral("Edit2"));
  field(0, 2, "地址：", productEdit_, QStringLiteral("Edit3"));
  field(1, 0, "发送日期：", fromDate_, QStringLiteral("DateTimePicker1"));
  field(1, 1, "查找日期：", toDate_, QStringLiteral("DateTimePicker2"));
  field(1, 2, "类型：", typeBox_, QStringLiteral("ComboBox1"));
  field(2, 0, "发送状态：", stateBox_, QStringLiteral("ComboBox2"));
  field(2, 1, "电子邮箱：", new QLineEdit(panel), QStringLiteral("Edit4"));
  field(2, 2, "年龄：", new QLineEdit(panel), QStringLiteral("Edit5"));
  messEdit_ = sms::deskui::newMemo(panel);
  messEdit_->setMaximumHeight(70);
  messEdit_->setObjectName(QStringLiteral("Memo1"));
  grid->addWidget(new QLabel(QStringLiteral("发送内容："), panel), 3, 0);
  grid->addWidget(messEdit_, 3, 1, 1, 5);
  static_cast<QVBoxLayout*>(host->layout())->addWidget(panel);

  connect(fromDate_, &QDateEdit::dateChanged, this, &Tfmmain::filterChanged);
  connect(toDate_, &QDateEdit::dateChanged, this, &Tfmmain::filterChanged);
  connect(stateBox_, &QComboBox::currentTextChanged, this, &Tfmmain::filterChanged);
}

void Tfmmain::buildPages(QWidget* host) {
  pages_ = new QTabWidget(host);
  pages_->setObjectName(QStringLiteral("PageControl1"));
  auto makeView = [this](MessageTableModel* model, const QString& name) {
    auto* v = new QTableView(pages_);
    v->setObjectName(name);
    v->setModel(model);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->horizontalHeader()->setStretchLastSection(true);
    // One line per message: a wrapped date-time or text would make every row two or three lines high.
    v->setWordWrap(false);
    v->horizontalHeader()->setDefaultSectionSize(150);
    v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 8);
    return v;
  };
  liveModel_ =
      new MessageTableModel({QStringLiteral("对象姓名"), QStringLiteral("电话号码"), QStringLiteral("发送内容"),
                             QStringLiteral("发送时间"), QStringLiteral("发送状态")},
                            {sms::LiveName, sms::LivePhone, sms::LiveMess, sms::LiveDateTime, sms::LiveState}, this);
  receivedModel_ = new MessageTableModel(
      {QStringLiteral("fid"), QStringLiteral("fphone"), QStringLiteral("fmess"), QStringLiteral("fdatetime")},
      {sms::LiveFid, sms::LivePhone, sms::LiveMess, sms::LiveDateTime}, this);
  queryModel_ = new MessageTableModel(
      {QStringLiteral("对象姓名"), QStringLiteral("电话号码"), QStringLiteral("对象类型"), QStringLiteral("发送内容"),
       QStringLiteral("发送时间"), QStringLiteral("发送状态")},
      {sms::LiveName, sms::LivePhone, sms::LiveType, sms::LiveMess, sms::LiveDateTime, sms::LiveState}, this);
  liveView_ = makeView(liveModel_, QStringLiteral("DBGrid1"));
  receivedView_ = makeView(receivedModel_, QStringLiteral("DBGrid2"));
  queryView_ = makeView(queryModel_, QStringLiteral("DBGrid3"));
  // 发送内容 takes what the other columns leave, so that on a 1024 px screen the last column (the
  // state) is whole too.
  for (auto [view, content] : {std::pair{liveView_, 2}, std::pair{queryView_, 3}}) {
    QHeaderView* header = view->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(content, QHeaderView::Stretch);
  }
  pages_->addTab(liveView_, QStringLiteral("实时信息发送"));
  pages_->addTab(receivedView_, QStringLiteral("接收到的信息"));
  pages_->addTab(queryView_, QStringLiteral("信息发送查询"));
}

void Tfmmain::buildStatusBar() {
  const struct {
    int width;
    const char* text;
  } panelLayout[] = {{100, "发送服务"}, {150, "等待发送数："}, {150, "已发送条数"}, {50, "发送失败数"}};
  // The counters' longest form, so that a panel never runs into the next one.
  const QString widest[] = {QStringLiteral("服务已经停止"), sms::waitingText(9999999), sms::sentText(9999999),
                            sms::failedText(9999999)};
  // One index ties together the panel, its starting text and width, and its widest text, so the
  // arrays must keep the same order: state, waiting, sent, failed.
  for (int i = 0; i < 4; ++i) {
    panels_[i] = new QLabel(QString::fromUtf8(panelLayout[i].text), statusBar());
    panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panels_[i]->setMargin(2);
    // Takes the larger of the table's width and the measured text plus 12 pixels for margin and
    // frame. If the widest text of panel 0 measured 130 pixels, the result would be max(100, 142)
    // = 142.
    panels_[i]->setMinimumWidth(
        std::max(panelLayout[i].width, panels_[i]->fontMetrics().horizontalAdvance(widest[i]) + 12));
    statusBar()->addWidget(panels_[i]);
  }
}

// Compares the whole text and returns the first match. The test button is found even while it is
// hidden.
QPushButton* Tfmmain::button(const QString& text) const {
  for (QPushButton* b : buttons_)
    if (b->text() == text) return b;
  return nullptr;
}

// Sends both dates and the state together, so a change in one box always carries the current
// values of the others.
void Tfmmain::filterChanged() { service_.setFilter({fromDate_->date(), toDate_->date(), stateBox_->currentText()}); }

void Tfmmain::showLiveList(const sms::MessageRows& rows) {
  // Keep the row that was current, if it is still there.
  const QModelIndex current = liveView_->currentIndex();
  const QString key = current.isValid() ? liveModel_->rowAt(current.row()).fid : QString();
  const int column = current.isValid() ? current.column() : 0;
  liveModel_->setPaged(rows);
  const int row = key.isEmpty() ? -1 : liveModel_->indexOfKey(key);
  if (row >= 0) liveView_->setCurrentIndex(liveModel_->index(row, column));
}

// Fills panels 1 to 3; panel 0 is written directly by the serviceStateChanged connection.
void Tfmmain::showCounts(const sms::StatusCounts& c) {
  panels_[1]->setText(sms::waitingText(c.waiting));
  panels_[2]->setText(sms::sentText(c.sent));
  panels_[3]->setText(sms::failedText(c.failed));
}

// A left double-click on a button is handled by that button, so only the bare part of the bar
// counts. The event is still passed on, and the test button stays visible from then on.
bool Tfmmain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == buttonBar_ && event->type() == QEvent::MouseButtonDblClick) testButton_->setVisible(true);
  return QMainWindow::eventFilter(watched, event);
}

void Tfmmain::startService() { service_.startService(); }

void Tfmmain::stopService() { service_.stopService(); }

// Drops the returned path, because the button table accepts only handlers without a result.
void Tfmmain::exportShown() { exportList(); }

void Tfmmain::openImport() {
  // The dialog lives on the stack and exec blocks this method until it closes. Events are still
  // processed meanwhile, so service signals can update the window behind it.
  sms::Tfmimport dialog(db_, op_, this);
  dialog.exec();
}

void Tfmmain::openMemberSend() {
  sms::Tfmhysend dialog(db_, op_, this);
  dialog.exec();
}

void Tfmmain::openSendSettings() {
  sms::Tfmsendset dialog(ini_, service_.gateway(), op_, store::secret::defaultKeyFile(), this);
  dialog.exec();
}

void Tfmmain::openReportSettings() {
  sms::Tfmyymessage dialog(db_, clock_, ini_, op_, this);
  dialog.exec();
}

// Needs the live list, the type box and the phone box, so it runs after the build methods.
void Tfmmain::wireDesk() {
  connect(liveView_, &QTableView::clicked, this, &Tfmmain::rowClicked);
  // The types are queried through a callback, so the box can be refilled from the database when it
  // is entered instead of keeping the list from start-up.
  sms::deskui::refillOnEntry(
      typeBox_, [this] { return sms::messageTypes(db_); }, op_, QStringLiteral("type items"));
  sms::deskui::acceptDigitsOnly(phoneEdit_, op_, 11, QStringLiteral("手机号码输入错误"));

  liveMenu_ = new QMenu(liveView_);
  liveMenu_->setObjectName(QStringLiteral("PopupMenu1"));
  QAction* resendAction = liveMenu_->addAction(QStringLiteral("重发"));
  resendAction->setObjectName(QStringLiteral("N1"));
  connect(resendAction, &QAction::triggered, this, &Tfmmain::resend);
  // Without this policy the view does not emit customContextMenuRequested and the menu would never
  // open.
  liveView_->setContextMenuPolicy(Qt::CustomContextMenu);
  // A scroll area reports the position relative to its viewport. Mapping it from the view itself
  // would misplace the menu by the size of the headers.
  connect(liveView_, &QTableView::customContextMenuRequested, this,
          [this](const QPoint& at) { liveMenu_->popup(liveView_->viewport()->mapToGlobal(at)); });
}

// Takes a snapshot of the panel. The same values serve as the content of a message for add and
// modify, and as the criteria for search.
sms::MessageFields Tfmmain::fields() const {
  sms::MessageFields f;
  f.name = nameEdit_->text();
  f.phone = phoneEdit_->text();
  f.product = productEdit_->text();
  f.mess = messEdit_->toPlainText();
  f.type = typeBox_->currentText();
  f.state = stateBox_->currentText();
  f.from = fromDate_->date();
  f.to = toDate_->date();
  return f;
}

QString Tfmmain::currentFid() const {
  const QModelIndex i = liveView_->currentIndex();
  if (!i.isValid() || liveModel_->rowCount() == 0) return {};
  return liveModel_->rowAt(i.row()).fid;
}

// Qt does not support exceptions leaving a slot, so they are caught here. The body runs before
// this method returns, which is why callers may capture locals by reference. A throw skips the
// rest of the body, so success boxes placed after the database call appear only when that call
// succeeded.
void Tfmmain::command(const char* name, const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) {
    sms::deskui::showError(op_, QString::fromUtf8(name), e);
  }
}

void Tfmmain::rowClicked() {
  const QModelIndex i = liveView_->currentIndex();
  if (!i.isValid() || liveModel_->rowCount() == 0) return;
  const store::SmsMessage m = liveModel_->rowAt(i.row());
  nameEdit_->setText(m.name);
  phoneEdit_->setText(m.phone);
  messEdit_->setPlainText(m.text);
}

void Tfmmain::search() {
  if (pages_->currentIndex() != kQueryPage) return;
  command("search", [this] { queryModel_->setPaged(sms::searchRows(db_, fields())); });
}

bool Tfmmain::typedTextsFit() {
  return common::onlyGbk(op_, sms::deskword::kCaption,
                         {{QStringLiteral("姓名："), nameEdit_->text(), nameEdit_},
                          {QStringLiteral("电话："), phoneEdit_->text(), phoneEdit_},
                          {QStringLiteral("发送内容："), messEdit_->toPlainText(), messEdit_}});
}

void Tfmmain::addMessage() {
  const struct {
    QWidget* field;
    QString text;
    const char* label;
  } required[] = {{phoneEdit_, phoneEdit_->text(), "电话："}, {messEdit_, messEdit_->toPlainText(), "发送内容："}};
  for (const auto& r : required)
    if (r.text.isEmpty()) {
      op_.inform(sms::deskword::kCaption, sms::requiredFieldText(QString::fromUtf8(r.label)));
      r.field->setFocus();
      return;
    }
  if (!typedTextsFit()) return;
  command("add", [this] {
    sms::addMessage(db_, fields());
    op_.inform(sms::deskword::kCaption, QStringLiteral("信息保存成功"));
    nameEdit_->clear();
    phoneEdit_->clear();
  });
}

void Tfmmain::modifyMessage() {
  const QString fid = currentFid();
  if (fid.isEmpty() || !typedTextsFit()) return;
  command("modify", [&] {
    const sms::EditOutcome o = sms::modifyMessage(db_, fid, fields());
    if (o == sms::EditOutcome::AlreadySent)
      op_.inform(sms::deskword::kCaption, QStringLiteral("此信息已发送 不能修改。"));
    else if (o == sms::EditOutcome::BeingSent)
      op_.inform(sms::deskword::kCaption, QStringLiteral("此信息正在发送 不能修改。"));
    else if (o == sms::EditOutcome::Done)
      op_.inform(sms::deskword::kCaption, QStringLiteral("信息修改成功"));
  });
}

void Tfmmain::deleteMessage() {
  if (pages_->currentIndex() != kLivePage) return;
  const QString fid = currentFid();
  if (fid.isEmpty()) return;
  command("delete", [&] {
    const sms::EditOutcome o = sms::deleteMessage(db_, fid);
    if (o == sms::EditOutcome::AlreadySent)
      op_.inform(sms::deskword::kCaption, QStringLiteral("此信息已发送 不能删除。"));
    else if (o == sms::EditOutcome::BeingSent)
      op_.inform(sms::deskword::kCaption, QStringLiteral("此信息正在发送 不能删除。"));
  });
}

void Tfmmain::deleteWaiting() {
  if (!op_.confirm(sms::deskword::kCaption, QStringLiteral("您确定要删除所有等待发送的短信么？"))) return;
  command("delete waiting", [this] {
    sms::deleteAllWaiting(db_);
    op_.inform(sms::deskword::kCaption, QStringLiteral("删除成功"));
  });
}

void Tfmmain::resend() {
  const QString fid = currentFid();
  if (fid.isEmpty()) return;
  command("resend", [&] {
    if (sms::resendMessage(db_, fid) == sms::EditOutcome::BeingSent)
      op_.inform(sms::deskword::kCaption, QStringLiteral("此信息正在发送 不能重发。"));
  });
  service_.refreshStatus();
}

void Tfmmain::testSend() {
  if (testCall_.inFlight() || !typedTextsFit()) return;
  testButton_->setEnabled(false);
  testReply_.clear();
  testFailure_.clear();
  testFailed_ = false;
  const sms::SmsSettings& s = service_.settings();
  testCall_.start(
      [this, gw = &service_.gateway(), user = s.user, password = s.password, product = service_.currentProductId(),
       phone = phoneEdit_->text(), text = messEdit_->toPlainText()] {
        try {
          testReply_ = gw->send(user, password, product, phone, text);
        } catch (const sms::GatewayFailure& e) {
          testFailed_ = true;
          testFailure_ = e.text();
        } catch (const std::exception& e) {
          testFailed_ = true;
          testFailure_ = QString::fromUtf8(e.what());
        }
      },
      [this] { testAnswered(); });
}

void Tfmmain::testAnswered() {
  testButton_->setEnabled(true);
  if (testFailed_) {
    qCWarning(lcTextpost).noquote() << "test send:" << testFailure_;
    op_.inform(sms::deskword::kCaption, QStringLiteral("信息发送失败"));
    return;
  }
  op_.inform(sms::deskui::plainCaption(), testReply_);
}

QString Tfmmain::exportList() {
  const int page = pages_->currentIndex();
  QTableView* view = page == kLivePage ? liveView_ : page == kReceivedPage ? receivedView_ : queryView_;
  QAbstractItemModel* model = view->model();
  sms::SheetData sheet;
  sheet.sheetName = view->objectName();  // DBGrid1, DBGrid2, DBGrid3
  for (int c = 0; c < model->columnCount(); ++c) sheet.titles << model->headerData(c, Qt::Horizontal).toString();
  for (int r = 0; r < model->rowCount(); ++r) {
    QStringList row;
    for (int c = 0; c < model->columnCount(); ++c) row << model->index(r, c).data().toString();
    sheet.rows << row;
  }
  QString path;
  int cut = 0;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    path = sms::exportPath(sheet.sheetName, clock_.now());
    sms::deskui::WorkProgress progress(this, QStringLiteral("导出"));
    cut = sms::writeXlsx(path, sheet, progress.callback());
  } catch (const std::exception& e) {
    QApplication::restoreOverrideCursor();
    sms::deskui::showError(op_, QStringLiteral("export"), e);
    return {};
  }
  if (model->rowCount() > 0) view->setCurrentIndex(model->index(model->rowCount() - 1, 0));
  QApplication::restoreOverrideCursor();
  if (cut > 0)
    op_.inform(sms::deskword::kCaption, QStringLiteral("有 %1 个单元格超过 %2 个字符，导出时已截断；其余内容完整导出。")
                                            .arg(cut)
                                            .arg(sms::kMaxCellChars));
  if (!openFile_(path))
    op_.inform(sms::deskword::kCaption,
               QStringLiteral("导出文件已保存：%1\n无法打开 %1（本机没有打开电子表格的程序）").arg(path));
  return path;
}
}  // namespace textpost
