#include "gateway/core/request.h"

#include "store/gbk.h"

namespace gateway {

namespace {

// Bytes [from, from+len) decoded, clipped to what the request holds.
QString slice(const QByteArray& b, qsizetype from, qsizetype len) {
  if (from >= b.size()) return {};
  return store::gbk::decode(QByteArrayView(b).sliced(from, std::min(len, b.size() - from)));
}

}  // namespace

Request Request::parse(const QByteArray& bytes) {
  Request r;
  r.bytes = bytes;
  r.roomCode = slice(bytes, 0, 3);
  r.code = slice(bytes, 6, 2);
  r.mode = slice(bytes, 9, 1);
  if (bytes.size() > 11) r.args = bytes.mid(11);
  return r;
}

QString FieldReader::next() {
  if (done_) return {};
  const qsizetype hash = args_.indexOf('#', pos_);  // '#' is never the second byte of a GBK character
  if (hash < 0) {
    done_ = true;
    return {};
  }
  const QString field = store::gbk::decode(QByteArrayView(args_).sliced(pos_, hash - pos_));
  pos_ = hash + 1;
  return field;
}

QString FieldReader::nextFirst(int k) {
  if (done_) return {};
  const qsizetype hash = args_.indexOf('#', pos_);
  const qsizetype limit = hash < 0 ? args_.size() : hash;  // a shorter field ends at its '#'
  qsizetype end = pos_;
  for (int i = 0; i < k && end < limit; ++i) end += store::gbk::charWidthAt(args_, end);
  end = std::min(end, limit);
  const QString head = store::gbk::decode(QByteArrayView(args_).sliced(pos_, end - pos_));
  if (hash < 0) {
    done_ = true;
  } else {
    pos_ = hash + 1;
  }
  return head;
}

}  // namespace gateway
