#include "sms/app/frmmain.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "sms/app/message_table_model.h"
#include "store/vocabulary/sms.h"

namespace {
const int kReceivedPage = 1;
}

Tfmmain::Tfmmain(Db& db, const Clock& clock, IniFile& ini, SmsSettings settings, SmsGateway& gateway, QWidget* parent)
    : QMainWindow(parent), service_(db, clock, ini, std::move(settings), gateway, *this) {
  setObjectName(QStringLiteral("Tfmmain"));
  setWindowTitle(QStringLiteral("信息发送平台"));

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  buildButtonBar();
  layout->addWidget(buttonBar_);
  buildMessagePanel(central);
  buildPages(central);
  layout->addWidget(pages_, 1);
  setCentralWidget(central);
  buildStatusBar();

  connect(&service_, &TextpostService::serviceStateChanged, panels_[0], &QLabel::setText);
  connect(&service_, &TextpostService::liveListLoaded, this, &Tfmmain::showLiveList);
  connect(&service_, &TextpostService::countsChanged, this, &Tfmmain::showCounts);
  filterChanged();
}

void Tfmmain::startUp() {
  service_.startUp();
  pages_->setTabVisible(kReceivedPage, false);
}

void Tfmmain::buildButtonBar() {
  buttonBar_ = new QWidget(this);
  buttonBar_->setObjectName(QStringLiteral("Panel1"));
  buttonBar_->installEventFilter(this);
  auto* bar = new QHBoxLayout(buttonBar_);
  const char* texts[] = {"开启服务", "停止服务", "会员群发", "新增发送",     "修改",         "删除",    "删除等待发送",
                         "查找",     "导出",     "导入",     "发送设置", "营业短信设置", "测试信息"};
  int number = 1;
  for (const char* t : texts) {
    auto* b = new QPushButton(QString::fromUtf8(t), buttonBar_);
    b->setObjectName(QStringLiteral("Button%1").arg(number++));
    // The desk's commands come with the desk.
    b->setEnabled(false);
    bar->addWidget(b);
    buttons_ << b;
  }
  bar->addStretch(1);
  buttons_[0]->setEnabled(true);
  buttons_[1]->setEnabled(true);
  connect(buttons_[0], &QPushButton::clicked, &service_, [this] { service_.startService(); });
  connect(buttons_[1], &QPushButton::clicked, &service_, &TextpostService::stopService);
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
  stateBox_->addItems({sms_state::kWaiting, sms_state::kFailed, sms_state::kSent, sms_state::kAll});
  stateBox_->setCurrentText(sms_state::kAll);
  field(0, 0, "姓名：", nameEdit_, QStringLiteral("Edit1"));
  field(0, 1, "电话：", phoneEdit_, QStringLiteral("Edit2"));
  field(0, 2, "地址：", productEdit_, QStringLiteral("Edit3"));
  field(1, 0, "发送日期：", fromDate_, QStringLiteral("DateTimePicker1"));
  field(1, 1, "查找日期：", toDate_, QStringLiteral("DateTimePicker2"));
  field(1, 2, "类型：", typeBox_, QStringLiteral("ComboBox1"));
  field(2, 0, "发送状态：", stateBox_, QStringLiteral("ComboBox2"));
  field(2, 1, "电子邮箱：", new QLineEdit(panel), QStringLiteral("Edit4"));
  field(2, 2, "年龄：", new QLineEdit(panel), QStringLiteral("Edit5"));
  messEdit_ = new QPlainTextEdit(panel);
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
    return v;
  };
  liveModel_ = new MessageTableModel(
      {QStringLiteral("对象姓名"), QStringLiteral("电话号码"), QStringLiteral("发送内容"), QStringLiteral("发送时间"),
       QStringLiteral("发送状态")},
      {LiveName, LivePhone, LiveMess, LiveDateTime, LiveState}, this);
  receivedModel_ = new MessageTableModel(
      {QStringLiteral("fid"), QStringLiteral("fphone"), QStringLiteral("fmess"), QStringLiteral("fdatetime")}, {0, 1, 2, 3},
      this);
  queryModel_ = new MessageTableModel(
      {QStringLiteral("对象姓名"), QStringLiteral("电话号码"), QStringLiteral("对象类型"), QStringLiteral("发送内容"),
       QStringLiteral("发送时间"), QStringLiteral("发送状态")},
      {LiveName, LivePhone, LiveType, LiveMess, LiveDateTime, LiveState}, this);
  liveView_ = makeView(liveModel_, QStringLiteral("DBGrid1"));
  receivedView_ = makeView(receivedModel_, QStringLiteral("DBGrid2"));
  queryView_ = makeView(queryModel_, QStringLiteral("DBGrid3"));
  pages_->addTab(liveView_, QStringLiteral("实时信息发送"));
  pages_->addTab(receivedView_, QStringLiteral("接收到的信息"));
  pages_->addTab(queryView_, QStringLiteral("信息发送查询"));
}

void Tfmmain::buildStatusBar() {
  const struct {
    int width;
    const char* text;
  } panelLayout[] = {{100, "发送服务"}, {150, "等待发送数："}, {150, "已发送条数"}, {50, "发送失败数"}};
  for (int i = 0; i < 4; ++i) {
    panels_[i] = new QLabel(QString::fromUtf8(panelLayout[i].text), statusBar());
    panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panels_[i]->setMinimumWidth(panelLayout[i].width);
    statusBar()->addWidget(panels_[i]);
  }
}

QPushButton* Tfmmain::button(const QString& text) const {
  for (QPushButton* b : buttons_)
    if (b->text() == text) return b;
  return nullptr;
}

void Tfmmain::filterChanged() {
  service_.setFilter({fromDate_->date(), toDate_->date(), stateBox_->currentText()});
}

void Tfmmain::showLiveList(const QList<Row>& rows) {
  // Keep the row that was current, if it is still there.
  const QModelIndex current = liveView_->currentIndex();
  const QString key = current.isValid() ? liveModel_->rows().value(current.row()).value(0) : QString();
  const int column = current.isValid() ? current.column() : 0;
  liveModel_->setRows(rows);
  const int row = key.isEmpty() ? -1 : liveModel_->indexOfKey(key);
  if (row >= 0) liveView_->setCurrentIndex(liveModel_->index(row, column));
}

void Tfmmain::showCounts(const StatusCounts& c) {
  panels_[1]->setText(waitingText(c.waiting));
  panels_[2]->setText(sentText(c.sent));
  panels_[3]->setText(failedText(c.failed));
}

bool Tfmmain::confirm(const QString& caption, const QString& text, Icon) {
  return QMessageBox::question(this, caption, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) ==
         QMessageBox::Ok;
}

void Tfmmain::inform(const QString& caption, const QString& text, Icon) { QMessageBox::information(this, caption, text); }

bool Tfmmain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == buttonBar_ && event->type() == QEvent::MouseButtonDblClick) testButton_->setVisible(true);
  return QMainWindow::eventFilter(watched, event);
}
