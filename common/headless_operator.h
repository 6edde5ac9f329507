#pragma once
#include <QLoggingCategory>
#include <functional>

#include "common/operator.h"

namespace common {

// No one to ask: every question takes the safe answer the program gives (nothing is started,
// ended or deleted), every box and question is written as a console line, and the question,
// the answer taken and the icon go to the program's log category.
class HeadlessOperator : public Operator {
 public:
  using LineSink = std::function<void(const QString&)>;
  // answerMark follows a question's line after " -> " (each program keeps its own wording).
  HeadlessOperator(const QLoggingCategory& log, LineSink line, bool safeAnswer, QString answerMark)
      : log_(log), line_(std::move(line)), safeAnswer_(safeAnswer), answerMark_(std::move(answerMark)) {}

  bool confirm(const QString& caption, const QString& text, Icon icon = Icon::Question) override;
  void inform(const QString& caption, const QString& text, Icon icon = Icon::Information) override;

 private:
  const QLoggingCategory& log_;
  LineSink line_;
  bool safeAnswer_;
  QString answerMark_;
};

}  // namespace common
