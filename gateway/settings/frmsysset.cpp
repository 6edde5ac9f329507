#include "gateway/settings/frmsysset.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "common/log.h"
#include "store/clock.h"
#include "store/config.h"

namespace {

const QString kTimeFormat = QStringLiteral("HH:mm:ss");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// Tick boxes saved as "1"/"0", in the order they are written, with the setting each one shows.
struct FlagKey {
  const char* key;
  bool GatewaySettings::*value;
};
const FlagKey kFlagKeys[] = {
    {"autocj", &GatewaySettings::startCollection}, {"autolp", &GatewaySettings::assignWhenShort},
    {"autohb", &GatewaySettings::dailySwap},       {"fdshb", &GatewaySettings::periodicSwap},
    {"fcz1", &GatewaySettings::remindBeforeEnd},   {"fcz2", &GatewaySettings::remindAtEnd},
    {"fmp", &GatewaySettings::roomLights},         {"fjz", &GatewaySettings::addClockInRoom},
    {"fautoxb", &GatewaySettings::autoOffDuty},    {"fczpb", &GatewaySettings::rankByShift},
    {"zbqpflag", &GatewaySettings::earlyCircle},   {"zhbqpflag", &GatewaySettings::middleCircle},
    {"wbqpflag", &GatewaySettings::lateCircle},
};

// The fourteen time keys, shift by shift.
struct TimeKey {
  const char* key;
  QTime GatewaySettings::*value;
};
const TimeKey kTimeKeys[] = {
    {"zbsbtime", &GatewaySettings::earlyStart},         {"zbxbtime", &GatewaySettings::earlyEnd},
    {"zbbqptime", &GatewaySettings::earlyCircleFrom},   {"zbeqptime", &GatewaySettings::earlyCircleTo},
    {"zhbsbtime", &GatewaySettings::middleStart},       {"zhbxbtime", &GatewaySettings::middleEnd},
    {"zhbbqptime", &GatewaySettings::middleCircleFrom}, {"zhbeqptime", &GatewaySettings::middleCircleTo},
    {"wbsbtime", &GatewaySettings::lateStart},          {"wbxbtime", &GatewaySettings::lateEnd},
    {"wbbqptime", &GatewaySettings::lateCircleFrom},    {"wbeqptime", &GatewaySettings::lateCircleTo},
    {"gdbsbtime", &GatewaySettings::fixedStart},        {"gdbxbtime", &GatewaySettings::fixedEnd},
};

QCheckBox* tickBox(const char* key, const QString& text) {
  auto* box = new QCheckBox(text);
  box->setObjectName(QLatin1String(key));
  return box;
}

QLineEdit* digitField(const char* key, int width) {
  auto* field = new QLineEdit;
  field->setObjectName(QLatin1String(key));
  field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
  field->setFixedWidth(width);
  field->setAlignment(Qt::AlignRight);
  return field;
}

QTimeEdit* timeField(const char* key) {
  auto* field = new QTimeEdit;
  field->setObjectName(QLatin1String(key));
  field->setDisplayFormat(kTimeFormat);
  return field;
}

}  // namespace

Tfmsysset::Tfmsysset(const GatewaySettings& shown, IniFile& ini, const Clock& clock, common::Operator& op,
                     QWidget* parent)
    : QDialog(parent), ini_(ini), clock_(clock), op_(op) {
  setObjectName(QStringLiteral("Tfmsysset"));
  setWindowTitle(QStringLiteral("数据采集-自动圈牌设置"));
  setModal(true);

  auto* collection = new QGroupBox(QStringLiteral("采集设置"));
  collection->setObjectName(QStringLiteral("GroupBox1"));
  auto* c = new QGridLayout(collection);
  c->addWidget(tickBox("autocj", QStringLiteral("系统开启自动采集")), 0, 0);
  c->addWidget(tickBox("autolp", QStringLiteral("缺技师时自动安排技师")), 0, 1);
  auto* early = new QHBoxLayout;
  early->addWidget(new QLabel(QStringLiteral("技师可提前")));
  early->addWidget(digitField("ftqxd", 48));
  early->addWidget(new QLabel(QStringLiteral("分钟下钟")));
  early->addStretch();
  c->addLayout(early, 0, 2);

  dailySwap_ = tickBox("autohb", QStringLiteral("早晚班每日一换"));
  c->addWidget(dailySwap_, 1, 0);
  periodicSwap_ = tickBox("fdshb", QStringLiteral("固定"));
  swapDays_ = digitField("fdatelong", 48);
  nextSwap_ = new QDateEdit;
  nextSwap_->setObjectName(QStringLiteral("fdate"));
  nextSwap_->setDisplayFormat(kDateFormat);
  nextSwap_->setCalendarPopup(true);
  // Room for the whole date beside the popup arrow.
  nextSwap_->setMinimumWidth(nextSwap_->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-000")) + 40);
  auto* periodic = new QHBoxLayout;
  periodic->addWidget(periodicSwap_);
  periodic->addWidget(swapDays_);
  periodic->addWidget(new QLabel(QStringLiteral("天更换早晚班   下次换班时间")));
  periodic->addWidget(nextSwap_);
  periodic->addStretch();
  c->addLayout(periodic, 1, 1, 1, 2);

  c->addWidget(tickBox("fcz1", QStringLiteral("下钟前5分钟催钟")), 2, 0);
  c->addWidget(tickBox("fcz2", QStringLiteral("下钟到时催钟")), 2, 1);
  c->addWidget(tickBox("fjz", QStringLiteral("房间内可加钟")), 2, 2);
  c->addWidget(tickBox("fautoxb", QStringLiteral("自动下班")), 3, 0);
  // Not offered to the operator; saved as loaded.
  QCheckBox* lights = tickBox("fmp", QStringLiteral("启动门牌控制"));
  QCheckBox* ranking = tickBox("fczpb", QStringLiteral("换班技师每天按早中晚班排序"));
  lights->setVisible(false);
  ranking->setVisible(false);
  c->addWidget(lights, 3, 1);
  c->addWidget(ranking, 3, 2);

  auto* circles = new QGroupBox(QStringLiteral("自动圈牌设置"));
  circles->setObjectName(QStringLiteral("GroupBox2"));
  auto* g = new QGridLayout(circles);
  struct Shift {
    QString start, end, circle;
    const char *startKey, *endKey, *circleKey, *fromKey, *toKey;
  };
  const Shift shifts[] = {
      {QStringLiteral("早班上班："), QStringLiteral("早班下班："), QStringLiteral("早班圈牌"), "zbsbtime", "zbxbtime",
       "zbqpflag", "zbbqptime", "zbeqptime"},
      {QStringLiteral("中班上班"), QStringLiteral("中班下班："), QStringLiteral("中班圈牌"), "zhbsbtime", "zhbxbtime",
       "zhbqpflag", "zhbbqptime", "zhbeqptime"},
      {QStringLiteral("晚班上班"), QStringLiteral("晚班下班："), QStringLiteral("晚班圈牌"), "wbsbtime", "wbxbtime",
       "wbqpflag", "wbbqptime", "wbeqptime"},
      {QStringLiteral("固定班上班"), QStringLiteral("固定班下班："), QString(), "gdbsbtime", "gdbxbtime", nullptr, nullptr,
       nullptr},
  };
  int row = 0;
  for (const Shift& s : shifts) {
    g->addWidget(new QLabel(s.start), row, 0, Qt::AlignRight);
    g->addWidget(timeField(s.startKey), row, 1);
    g->addWidget(new QLabel(s.end), row, 2, Qt::AlignRight);
    g->addWidget(timeField(s.endKey), row, 3);
    if (s.circleKey) {
      g->addWidget(tickBox(s.circleKey, s.circle), row, 4);
      g->addWidget(timeField(s.fromKey), row, 5);
      g->addWidget(new QLabel(QStringLiteral("至：")), row, 6);
      g->addWidget(timeField(s.toKey), row, 7);
    }
    ++row;
  }

  auto* saveButton = new QPushButton(QStringLiteral("保存"));
  saveButton->setObjectName(QStringLiteral("Button1"));
  auto* closeButton = new QPushButton(QStringLiteral("退出"));
  closeButton->setObjectName(QStringLiteral("Button2"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(saveButton);
  buttons->addWidget(closeButton);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(collection);
  layout->addWidget(circles);
  layout->addLayout(buttons);

  // clicked, not toggled: a tick set by the program is no click.
  connect(dailySwap_, &QCheckBox::clicked, this, &Tfmsysset::chooseDailySwap);
  connect(periodicSwap_, &QCheckBox::clicked, this, &Tfmsysset::choosePeriodicSwap);
  connect(saveButton, &QPushButton::clicked, this, &Tfmsysset::save);
  connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

  showValues(shown);
}

void Tfmsysset::showValues(const GatewaySettings& s) {
  for (const FlagKey& f : kFlagKeys) findChild<QCheckBox*>(QLatin1String(f.key))->setChecked(s.*f.value);
  for (const TimeKey& t : kTimeKeys) {
    const QTime& value = s.*t.value;
    if (value.isValid()) findChild<QTimeEdit*>(QLatin1String(t.key))->setTime(value);
  }
  if (s.earlyClockOutMinutes)
    findChild<QLineEdit*>(QStringLiteral("ftqxd"))->setText(QString::number(*s.earlyClockOutMinutes));
  swapDays_->setText(s.swapDays ? QString::number(*s.swapDays) : QStringLiteral("7"));
  nextSwap_->setDate(s.swapDate.isValid() ? s.swapDate : clock_.now().date());

  swapDays_->setEnabled(false);
  nextSwap_->setEnabled(false);
  if (dailySwap_->isChecked()) chooseDailySwap();
  if (periodicSwap_->isChecked()) choosePeriodicSwap();
}

void Tfmsysset::chooseDailySwap() {
  dailySwap_->setChecked(true);
  periodicSwap_->setChecked(false);
  swapDays_->setEnabled(false);
  nextSwap_->setEnabled(false);
}

void Tfmsysset::choosePeriodicSwap() {
  periodicSwap_->setChecked(true);
  dailySwap_->setChecked(false);
  swapDays_->setEnabled(true);
  nextSwap_->setEnabled(true);
}

bool Tfmsysset::numbersInRange() {
  // A value Roomlink cannot read at its next start would stop every clock-out or periodic swap.
  const struct {
    QLineEdit* field;
    bool saved;
    const char* name;
    int min, max;
  } numbers[] = {
      {findChild<QLineEdit*>(QStringLiteral("ftqxd")), true, "技师可提前下钟的分钟数", 0, kMaxEarlyClockOutMinutes},
      {swapDays_, periodicSwap_->isChecked(), "固定更换早晚班的天数", 1, kMaxSwapDays},
  };
  for (const auto& n : numbers) {
    if (!n.saved) continue;
    bool ok = false;
    const int value = n.field->text().toInt(&ok);
    if (ok && value >= n.min && value <= n.max) continue;
    op_.inform(QStringLiteral("系统提示"),
               QStringLiteral("%1须为 %2 到 %3 之间的整数，请改正后再保存。设置没有保存。")
                   .arg(QString::fromUtf8(n.name))
                   .arg(n.min)
                   .arg(n.max),
               common::Operator::Icon::Warning);
    n.field->setFocus();
    n.field->selectAll();
    return false;
  }
  return true;
}

void Tfmsysset::save() {
  if (!numbersInRange()) return;
  try {
    for (const FlagKey& f : kFlagKeys)
      ini_.write(QLatin1String(f.key), findChild<QCheckBox*>(QLatin1String(f.key))->isChecked()
                                           ? QStringLiteral("1")
                                           : QStringLiteral("0"));
    if (dailySwap_->isChecked()) ini_.write(QStringLiteral("fdate"), clock_.now().date().toString(kDateFormat));
    if (periodicSwap_->isChecked()) {
      ini_.write(QStringLiteral("fdatelong"), swapDays_->text());
      ini_.write(QStringLiteral("fdate"), nextSwap_->date().toString(kDateFormat));
    }
    ini_.write(QStringLiteral("ftqxd"), findChild<QLineEdit*>(QStringLiteral("ftqxd"))->text());
    for (const TimeKey& t : kTimeKeys)
      ini_.write(QLatin1String(t.key), findChild<QTimeEdit*>(QLatin1String(t.key))->time().toString(kTimeFormat));
  } catch (...) {
    qCWarning(lcRoomlink) << "settings not saved:" << common::currentReason();
    op_.inform(QStringLiteral("系统提示"), QStringLiteral("无法写入 %1，设置没有全部保存。").arg(ini_.path()),
               common::Operator::Icon::Stop);
    return;
  }
  op_.inform(QStringLiteral("信息"), QStringLiteral("数据保存成功,配置将在系统下次启动后生效"));
}
