#pragma once
#include "common/operator.h"

// The operator at the screen: modal boxes with OK and Cancel for questions.
class MessageBoxOperator : public common::Operator {
 public:
  bool confirm(const QString& caption, const QString& text, Icon icon = Icon::Question) override;
  void inform(const QString& caption, const QString& text, Icon icon = Icon::Information) override;
};
