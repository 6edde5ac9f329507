#pragma once
#include <QDialog>

#include "common/operator.h"
#include "gateway/core/settings.h"
#include "store/config.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;

namespace store {
class Clock;
}  // namespace store

namespace gateway {

// "数据采集-自动圈牌设置": the gateway's switches and shift times, shown as the running gateway
// loaded them and saved to connect.ini. Each control's object name is the key it stands for;
// "保存" is Button1 and "退出" Button2.
class Tfmsysset : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kMaxEarlyClockOutMinutes = 600;
  static constexpr int kMaxSwapDays = 365;

  Tfmsysset(const GatewaySettings& shown, store::IniFile& ini, const store::Clock& clock, common::Operator& op,
            QWidget* parent = nullptr);

  // "保存": writes the keys and says so; the dialog stays open. An empty or out-of-range number
  // is refused with a box naming its field, and nothing is written. All keys go to the file in one
  // replacement; a file that cannot be written ends the save with an error box and stays as it was.
  void save();

 private:
  void showValues(const GatewaySettings& s);
  // The key's value from the control named after it, in the form of its kind (none when not saved).
  void addKey(const QString& key, store::IniFile::Values& values) const;
  // The numbers that will be written read as whole numbers in their range; else the operator is told.
  bool numbersInRange();
  // The two swap boxes exclude each other; the days and date fields belong to the periodic swap.
  void chooseDailySwap();
  void choosePeriodicSwap();

  store::IniFile& ini_;
  const store::Clock& clock_;
  common::Operator& op_;
  QCheckBox* dailySwap_;
  QCheckBox* periodicSwap_;
  QLineEdit* swapDays_;
  QDateEdit* nextSwap_;
};

}  // namespace gateway
