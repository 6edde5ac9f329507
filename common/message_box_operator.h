#pragma once
#include "common/operator.h"

namespace common {

// The operator at the screen: modal boxes over the active window, the caption as given, OK and
// Cancel for questions (Cancel the default button: Enter must not start or delete anything).
class MessageBoxOperator : public Operator {
 public:
  // Width a title bar takes beside the caption: its icon and its buttons, with some margin.
  static constexpr int kTitleBarExtra = 160;

  bool confirm(const QString& caption, const QString& text, Icon icon = Icon::Question) override;
  void inform(const QString& caption, const QString& text, Icon icon = Icon::Information) override;
};

}  // namespace common
