#pragma once
#include <QByteArray>
#include <QString>
#include <any>

namespace gateway {

// One terminal request, cut as received (GBK bytes; positions count bytes).
//   1-3 room code, 4 '#', 5 free, 6 '#', 7-8 command code, 9 '#', 10 mode, 11 '#', 12.. fields each ended by '#'
struct Request {
  QByteArray bytes;
  QString roomCode;  // bytes 1 to 3
  QString code;      // bytes 7 to 8
  QString mode;      // byte 10
  QByteArray args;   // byte 12 to the end
  // What the command's network look-up found before its unit of work (Command::lookUp); empty
  // when it has none.
  std::any lookedUp;

  static Request parse(const QByteArray& bytes);
};

// Reads the argument fields left to right.
class FieldReader {
 public:
  explicit FieldReader(const QByteArray& args) : args_(args) {}
  explicit FieldReader(const Request& r) : args_(r.args) {}
  // The text up to the next '#'; reading goes on after it. With no '#' left, this and every later field are empty.
  QString next();
  // The first k characters of the field (whether or not a '#' follows them), then skips past the next '#'.
  QString nextFirst(int k);
  // Skips a field.
  void skip() { next(); }

 private:
  QByteArray args_;
  qsizetype pos_ = 0;
  bool done_ = false;
};

}  // namespace gateway
