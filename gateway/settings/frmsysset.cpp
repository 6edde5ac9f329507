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

namespace gateway {

namespace {

const QString& kTimeFormat = store::kSettingTimeFormat;
const QString& kDateFormat = store::kSettingDateFormat;

// Each control is named after the key of the field it shows.
template <class M>
QString keyOf(M GatewaySettings::*field) {
  // The key comes from the member pointer through the table, so a control's name cannot drift from
  // the key that is loaded and saved.
  return QLatin1String(store::keyOfField<GatewaySettings>(gateway::kGatewaySettingTable, field));
}

QCheckBox* tickBox(bool GatewaySettings::*value, const QString& text) {
  auto* box = new QCheckBox(text);
  box->setObjectName(keyOf(value));
  return box;
}

// The validator keeps out signs, letters and spaces while typing, but its pattern also matches an
// empty text and numbers of any length. numbersInRange catches those before a save.
QLineEdit* digitField(std::optional<int> GatewaySettings::*value, int width) {
  auto* field = new QLineEdit;
  field->setObjectName(keyOf(value));
  field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
  field->setFixedWidth(width);
  field->setAlignment(Qt::AlignRight);
  return field;
}

QTimeEdit* timeField(QTime GatewaySettings::*value) {
  auto* field = new QTimeEdit;
  field->setObjectName(keyOf(value));
  field->setDisplayFormat(kTimeFormat);
  return field;
}

}  // namespace

// The dialog's own layout must take both group boxes before showValues runs: findChild sees only
// descendants of the dialog, and the controls become that through the layouts.
Tfmsysset::Tfmsysset(const GatewaySettings& shown, store::IniFile& ini, const store::Clock& clock, common::Operator& op,
                     QWidget* parent)
    : QDialog(parent), ini_(ini), clock_(clock), op_(op) {
  setObjectName(QStringLiteral("Tfmsysset"));
  setWindowTitle(QStringLiteral("数据采集-自动圈牌设置"));
  setModal(true);

  auto* collection = new QGroupBox(QStringLiteral("采集设置"));
  collection->setObjectName(QStringLiteral("GroupBox1"));
  auto* c = new QGridLayout(collection);
  c->addWidget(tickBox(&GatewaySettings::startCollection, QStringLiteral("系统开启自动采集")), 0, 0);
  c->addWidget(tickBox(&GatewaySettings::assignWhenShort, QStringLiteral("缺技师时自动安排技师")), 0, 1);
  auto* early = new QHBoxLayout;
  early->addWidget(new QLabel(QStringLiteral("技师可提前")));
  early->addWidget(digitField(&GatewaySettings::earlyClockOutMinutes, 48));
  early->addWidget(new QLabel(QStringLiteral("分钟下钟")));
  early->addStretch();
  c->addLayout(early, 0, 2);

  dailySwap_ = tickBox(&GatewaySettings::dailySwap, QStringLiteral("早晚班每日一换"));
  c->addWidget(dailySwap_, 1, 0);
  periodicSwap_ = tickBox(&GatewaySettings::periodicSwap, QStringLiteral("固定"));
  swapDays_ = digitField(&GatewaySettings::swapDays, 48);
  nextSwap_ = new QDateEdit;
  nextSwap_->setObjectName(keyOf(&GatewaySettings::swapDate));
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
  // Spans columns 1 and 2, because the row holds a box, two fields and a long label.
  c->addLayout(periodic, 1, 1, 1, 2);

  c->addWidget(tickBox(&GatewaySettings::remindBeforeEnd, QStringLiteral("下钟前5分钟催钟")), 2, 0);
  c->addWidget(tickBox(&GatewaySettings::remindAtEnd, QStringLiteral("下钟到时催钟")), 2, 1);
  c->addWidget(tickBox(&GatewaySettings::addClockInRoom, QStringLiteral("房间内可加钟")), 2, 2);
  c->addWidget(tickBox(&GatewaySettings::autoOffDuty, QStringLiteral("自动下班")), 3, 0);
  // Not offered to the operator; saved as loaded.
  QCheckBox* lights = tickBox(&GatewaySettings::roomLights, QStringLiteral("启动门牌控制"));
  QCheckBox* ranking = tickBox(&GatewaySettings::rankByShift, QStringLiteral("换班技师每天按早中晚班排序"));
  // Hidden rather than left out, so that loading and saving still find the boxes by name.
  lights->setVisible(false);
  ranking->setVisible(false);
  c->addWidget(lights, 3, 1);
  c->addWidget(ranking, 3, 2);

  auto* circles = new QGroupBox(QStringLiteral("自动圈牌设置"));
  circles->setObjectName(QStringLiteral("GroupBox2"));
  auto* g = new QGridLayout(circles);
  using S = GatewaySettings;
  // One grid row: its labels and the members its controls are named after.
  struct Shift {
    QString start, end, circle;
    QTime S::*startTime;
    QTime S::*endTime;
    // Null for a shift without circle settings; the two circle times are then null as well and
    // must not be used.
    bool S::*circleOn;
    QTime S::*circleFrom;
    QTime S::*circleTo;
  };
  const Shift shifts[] = {
      {QStringLiteral("早班上班："), QStringLiteral("早班下班："), QStringLiteral("早班圈牌"), &S::earlyStart,
       &S::earlyEnd, &S::earlyCircle, &S::earlyCircleFrom, &S::earlyCircleTo},
      {QStringLiteral("中班上班"), QStringLiteral("中班下班："), QStringLiteral("中班圈牌"), &S::middleStart,
       &S::middleEnd, &S::middleCircle, &S::middleCircleFrom, &S::middleCircleTo},
      {QStringLiteral("晚班上班"), QStringLiteral("晚班下班："), QStringLiteral("晚班圈牌"), &S::lateStart, &S::lateEnd,
       &S::lateCircle, &S::lateCircleFrom, &S::lateCircleTo},
      {QStringLiteral("固定班上班"), QStringLiteral("固定班下班："), QString(), &S::fixedStart, &S::fixedEnd, nullptr,
       nullptr, nullptr},
  };
  int row = 0;
  for (const Shift& s : shifts) {
    g->addWidget(new QLabel(s.start), row, 0, Qt::AlignRight);
    g->addWidget(timeField(s.startTime), row, 1);
    g->addWidget(new QLabel(s.end), row, 2, Qt::AlignRight);
    g->addWidget(timeField(s.endTime), row, 3);
    // The fixed shift has null here, so its row ends after column 3 and no key is looked up for a
    // null member.
    if (s.circleOn) {
      g->addWidget(tickBox(s.circleOn, s.circle), row, 4);
      g->addWidget(timeField(s.circleFrom), row, 5);
      g->addWidget(new QLabel(QStringLiteral("至：")), row, 6);
      g->addWidget(timeField(s.circleTo), row, 7);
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
  // Closes without writing; values changed since the last save are dropped.
  connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

  showValues(shown);
}

// The type of each setting picks the class of control that is looked up. A value that is not set
// needs its own rule per type, since the time and date edits cannot be blank.
void Tfmsysset::showValues(const GatewaySettings& s) {
  for (const gateway::GatewaySetting* e : store::dialogSettings<GatewaySettings>(gateway::kGatewaySettingTable)) {
    const QString key = QLatin1String(e->key);
    // withField hands over the member that the entry stands for, so this body is compiled once per
    // field type. decay_t strips the const reference, without which none of the type comparisons
    // would match.
    store::withField(s, *e, [&](const auto& value) {
      using V = std::decay_t<decltype(value)>;
      // The branches must be chosen at compile time: a bool, for example, has no isValid() and
      // would not compile in the time branch.
      if constexpr (std::is_same_v<V, bool>) {
        findChild<QCheckBox*>(key)->setChecked(value);
      } else if constexpr (std::is_same_v<V, QTime>) {
        // An unset time leaves the edit at the time it was created with.
        if (value.isValid()) findChild<QTimeEdit*>(key)->setTime(value);
      } else if constexpr (std::is_same_v<V, QDate>) {
        findChild<QDateEdit*>(key)->setDate(value.isValid() ? value : clock_.now().date());
      } else if constexpr (std::is_same_v<V, std::optional<int>>) {
        // Only an unset number leaves the field blank; a stored 0 is shown as "0".
        if (value) findChild<QLineEdit*>(key)->setText(QString::number(*value));
      }
    });
  }
  // Seven days is what the periodic swap offers when none is set.
  if (!s.swapDays) swapDays_->setText(QStringLiteral("7"));

  // Both fields start disabled, which is the state for neither swap. If the settings have both
  // swaps on, the daily one wins: chooseDailySwap unticks the periodic box, so the test after it
  // finds that box clear.
  swapDays_->setEnabled(false);
  nextSwap_->setEnabled(false);
  if (dailySwap_->isChecked()) chooseDailySwap();
  if (periodicSwap_->isChecked()) choosePeriodicSwap();
}

// The click has already toggled the box when this runs, so ticking it again means that a click on
// a ticked box does not clear it. The pair acts like radio buttons: once one swap is chosen, a
// click can only move to the other.
void Tfmsysset::chooseDailySwap() {
  dailySwap_->setChecked(true);
  periodicSwap_->setChecked(false);
  swapDays_->setEnabled(false);
  nextSwap_->setEnabled(false);
}

// The mirror of chooseDailySwap, except that the days and the date become editable, since only
// this swap uses what is typed there.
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
    // False when saveKey would leave the number out; such a field is not checked.
    bool saved;
    const char* name;
    int min, max;
  } numbers[] = {
      {findChild<QLineEdit*>(keyOf(&GatewaySettings::earlyClockOutMinutes)), true, "技师可提前下钟的分钟数", 0,
       kMaxEarlyClockOutMinutes},
      {swapDays_, periodicSwap_->isChecked(), "固定更换早晚班的天数", 1, kMaxSwapDays},
  };
  for (const auto& n : numbers) {
    if (!n.saved) continue;
    bool ok = false;
    // toInt leaves ok false for an empty text and for digits that overflow an int, so both are
    // refused like a number out of range.
    const int value = n.field->text().toInt(&ok);
    // Both bounds are inclusive: with a maximum of 600 minutes, 600 passes and 601 is refused. 0
    // is valid for the minutes but not for the days.
    if (ok && value >= n.min && value <= n.max) continue;
    op_.inform(QStringLiteral("系统提示"),
               QStringLiteral("%1须为 %2 到 %3 之间的整数，请改正后再保存。设置没有保存。")
                   .arg(QString::fromUtf8(n.name))
                   .arg(n.min)
                   .arg(n.max),
               common::Operator::Icon::Warning);
    // The first bad field ends the check, so the operator gets one box at a time and can type over
    // the selected text.
    n.field->setFocus();
    n.field->selectAll();
    return false;
  }
  return true;
}

void Tfmsysset::addKey(const QString& key, store::IniFile::Values& values) const {
  QWidget* control = findChild<QWidget*>(key);
  if (auto* box = qobject_cast<QCheckBox*>(control)) {
    values.append({key, box->isChecked() ? QStringLiteral("1") : QStringLiteral("0")});
  } else if (auto* time = qobject_cast<QTimeEdit*>(control)) {
    values.append({key, time->time().toString(kTimeFormat)});
  } else if (control == nextSwap_) {
    // The daily swap starts from today; neither swap keeps the date the file has.
    if (dailySwap_->isChecked()) values.append({key, clock_.now().date().toString(kDateFormat)});
    if (periodicSwap_->isChecked()) values.append({key, nextSwap_->date().toString(kDateFormat)});
  } else if (control == swapDays_) {
    if (periodicSwap_->isChecked()) values.append({key, swapDays_->text()});
  } else if (auto* field = qobject_cast<QLineEdit*>(control)) {
    values.append({key, field->text()});
  }
}

void Tfmsysset::save() {
  if (!numbersInRange()) return;
  store::IniFile::Values values;
  for (const gateway::GatewaySetting* e : store::dialogSettings<GatewaySettings>(gateway::kGatewaySettingTable))
    addKey(QLatin1String(e->key), values);
  try {
    ini_.write(values);
  } catch (...) {
    qCWarning(lcRoomlink) << "settings not saved:" << common::currentReason();
    op_.inform(QStringLiteral("系统提示"), QStringLiteral("无法写入 %1，设置没有保存。").arg(ini_.path()),
               common::Operator::Icon::Stop);
    return;
  }
  op_.inform(QStringLiteral("信息"), QStringLiteral("数据保存成功,配置将在系统下次启动后生效"));
}

}  // namespace gateway
