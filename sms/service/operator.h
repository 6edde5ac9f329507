#pragma once
#include <QString>

// Questions and message boxes of Textpost. The main window answers with modal boxes, the headless
// runner with safe defaults written to standard output, tests with prepared answers.
class Operator {
 public:
  virtual ~Operator() = default;
  // OK / Cancel question; true for OK.
  virtual bool confirm(const QString& caption, const QString& text) = 0;
  virtual void inform(const QString& caption, const QString& text) = 0;
};
