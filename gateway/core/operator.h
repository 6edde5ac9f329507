#pragma once
#include <QString>

// Questions and message boxes of the gateway. The main window answers with modal boxes, the
// headless runner with each question's safe default (and logs it), tests with prepared answers.
class GatewayOperator {
 public:
  enum class Icon { Information, Question, Warning, Stop };
  virtual ~GatewayOperator() = default;
  // OK / Cancel; true for OK.
  virtual bool confirm(const QString& caption, const QString& text, Icon icon = Icon::Question) = 0;
  virtual void inform(const QString& caption, const QString& text, Icon icon = Icon::Information) = 0;
};
