#pragma once
#include <cstdio>

#include "gateway/core/console.h"

namespace roomlink {

// Console lines on a stream (standard output): UTF-8, one per line, flushed at once.
class StreamConsole : public gateway::Console {
 public:
  explicit StreamConsole(std::FILE* out = stdout) : out_(out) {}
  void line(const QString& text) override;
  int lineCount() const override { return lines_; }
  void clear() override { lines_ = 0; }  // what is written stays written; the count starts again

 private:
  std::FILE* out_;
  int lines_ = 0;
};

}  // namespace roomlink
