#pragma once
#include <cstdio>

#include "gateway/core/console.h"
#include "common/operator.h"

// Console lines on a stream (standard output): UTF-8, one per line, flushed at once.
class StreamConsole : public Console {
 public:
  explicit StreamConsole(std::FILE* out = stdout) : out_(out) {}
  void line(const QString& text) override;
  int lineCount() const override { return lines_; }
  void clear() override { lines_ = 0; }  // what is written stays written; the count starts again

 private:
  std::FILE* out_;
  int lines_ = 0;
};

// No one to ask: every question takes its safe default (Cancel: nothing is started or ended)
// and is written to the console with the answer taken.
class HeadlessOperator : public common::Operator {
 public:
  explicit HeadlessOperator(Console& console) : console_(console) {}
  bool confirm(const QString& caption, const QString& text, Icon icon = Icon::Question) override;
  void inform(const QString& caption, const QString& text, Icon icon = Icon::Information) override;

 private:
  Console& console_;
};
