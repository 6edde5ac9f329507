#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace store {

// GBK (code page 936) at the edges: datagrams, connect.ini, files, byte lengths.
namespace gbk {

// False when the C library has no GBK converter: every Chinese character would become '?', so
// the programs refuse to start.
bool available();
// Characters GBK cannot hold become '?'.
QByteArray encode(QStringView text);
// The characters of text that GBK cannot hold, each once, in the order they first appear.
QStringList unencodable(QStringView text);
// Invalid or truncated byte sequences become U+FFFD; decoding never fails.
QString decode(QByteArrayView bytes);
// Length of the text once encoded.
qsizetype byteLength(QStringView text);
// Longest head of text whose encoding fits in maxBytes; never splits a character.
QString leftBytes(QStringView text, qsizetype maxBytes);
// Text that stands for the bytes exactly, for a text column that must give the bytes back
// (exchange records): a GBK character that encodes back to the same bytes is kept as it is;
// any other byte is written "\xHH" (two upper-case hex digits) and a received backslash "\\".
// Bytes without a backslash that decode cleanly give the same text as decode().
// encodeFaithful(decodeFaithful(b)) == b for every b.
QString decodeFaithful(QByteArrayView bytes);
// The bytes a decodeFaithful() text stands for. A backslash not followed by "\\" or "xHH" is
// taken as itself; characters GBK cannot hold become '?', as with encode().
QByteArray encodeFaithful(QStringView text);
// Number of bytes of the character starting at bytes[pos]: 1 or 2.
int charWidthAt(QByteArrayView bytes, qsizetype pos);

}  // namespace gbk

}  // namespace store
