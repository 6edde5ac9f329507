#pragma once
#include <QString>
#include <QStringList>

namespace gateway {

// Where the gateway writes its console lines: the main window's text area, standard output, or a test.
class Console {
 public:
  virtual ~Console() = default;
  virtual void line(const QString& text) = 0;
  // Lines now held (the datagram handler empties the console at 5000).
  virtual int lineCount() const = 0;
  virtual void clear() = 0;
};

// Keeps the lines in memory; used by tests and as a base for sinks.
class MemoryConsole : public Console {
 public:
  void line(const QString& text) override { lines_.append(text); }
  int lineCount() const override { return int(lines_.size()); }
  void clear() override { lines_.clear(); }
  const QStringList& lines() const { return lines_; }

 private:
  QStringList lines_;
};

}  // namespace gateway
