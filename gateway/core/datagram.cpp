#include "gateway/core/datagram.h"

#include <stdexcept>

#include "store/gbk.h"
#include "store/secret.h"

namespace gateway {

namespace {

// [begin, end) of argument field `field` (from 1). A last field without its '#' runs to the end of
// the request, so a secret the terminal failed to close is still never written in clear.
bool fieldSpan(const QByteArray& request, int field, qsizetype* begin, qsizetype* end) {
  if (field <= 0 || request.size() <= 11) return false;
  qsizetype pos = 11;
  for (int i = 1; i < field; ++i) {
    const qsizetype hash = request.indexOf('#', pos);
    if (hash < 0) return false;
    pos = hash + 1;
  }
  const qsizetype hash = request.indexOf('#', pos);
  *begin = pos;
  *end = hash < 0 ? request.size() : hash;
  return true;
}

int secretFieldIn(const QByteArray& request, const CommandTable& table) {
  return commandOf(table, QString::fromLatin1(request.mid(6, 2))).secretField;
}

QByteArray storedBytes(const QByteArray& request, int secretField) {
  qsizetype b = 0, e = 0;
  if (!fieldSpan(request, secretField, &b, &e)) return request;
  // Keyed: an unkeyed hash of a six-digit code is read back by trying the million codes.
  const QByteArray digest = store::secret::keyedDigest(QByteArrayView(request).sliced(b, e - b));
  return request.left(b) + digest + request.mid(e);
}

QByteArray shownBytes(const QByteArray& request, int secretField) {
  qsizetype b = 0, e = 0;
  if (!fieldSpan(request, secretField, &b, &e)) return request;
  return request.left(b) + QByteArray(e - b, '*') + request.mid(e);
}

}  // namespace

QByteArray storedForm(const QByteArray& request, const CommandTable& table) {
  return storedBytes(request, secretFieldIn(request, table));
}

QByteArray shownForm(const QByteArray& request, const CommandTable& table) {
  return shownBytes(request, secretFieldIn(request, table));
}

Datagram Datagram::read(const QByteArray& bytes, const QString& address, const CommandTable& table) {
  Datagram d;
  d.bytes = bytes;
  d.address = address;
  d.request = Request::parse(bytes);
  const CommandOf of = commandOf(table, d.request.code);
  d.command = of.row;
  try {
    d.stored = store::gbk::decodeFaithful(storedBytes(bytes, of.secretField));
  } catch (const std::exception& e) {
    d.unusable = QString::fromUtf8(e.what());
  }
  d.shown = store::gbk::decode(shownBytes(bytes, of.secretField));
  return d;
}

}  // namespace gateway
