#pragma once
#include <QByteArray>
#include <QString>

// GBK (code page 936) at the edges: datagrams, connect.ini, files, byte lengths.
namespace gbk {

// Characters GBK cannot hold become '?'.
QByteArray encode(QStringView text);
// Invalid or truncated byte sequences become U+FFFD; decoding never fails.
QString decode(QByteArrayView bytes);
// Length of the text once encoded.
qsizetype byteLength(QStringView text);
// Longest head of text whose encoding fits in maxBytes; never splits a character.
QString leftBytes(QStringView text, qsizetype maxBytes);
// Number of bytes of the character starting at bytes[pos]: 1 or 2.
int charWidthAt(QByteArrayView bytes, qsizetype pos);

}  // namespace gbk
