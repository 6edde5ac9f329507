#pragma once
#include <QString>

namespace common {

// Questions and message boxes of both programs. The main windows answer with modal boxes, the
// headless runners with each question's safe default (and log it), tests with prepared answers.
class Operator {
 public:
  enum class Icon { Information, Question, Warning, Stop };
  virtual ~Operator() = default;
  // OK / Cancel; true for OK.
  virtual bool confirm(const QString& caption, const QString& text, Icon icon = Icon::Question) = 0;
  virtual void inform(const QString& caption, const QString& text, Icon icon = Icon::Information) = 0;
};

}  // namespace common
