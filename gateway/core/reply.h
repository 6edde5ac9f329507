#pragma once
#include <QByteArray>
#include <QString>

namespace gateway {

// Reply bodies as terminals expect them; every command answers through replyBody().
enum class ReplyCode { F0, F1, F2, F3, F4, F6, Q0, Q1 };

// "fN#" [extra "#"] "10101010101010101010#" + text padded with full-width spaces while below 200 GBK bytes.
// techNo is used by f3 and f4, amount by f6 (zero-padded to 5 characters).
QString replyBody(ReplyCode code, const QString& text, const QString& techNo = {}, const QString& amount = {});

// Shorthands for the common codes.
inline QString info(const QString& text) { return replyBody(ReplyCode::F0, text); }
inline QString accepted(const QString& text) { return replyBody(ReplyCode::F1, text); }
inline QString refused(const QString& text) { return replyBody(ReplyCode::F2, text); }

// ASCII signs (but '*' and '@') to their full-width forms, '.' to "。"; trims spaces and control characters.
QString fullWidth(const QString& text);

// Echo prefix (request bytes 1 to 11) + body + "#"; empty when the body is empty.
QByteArray frameReply(const QByteArray& request, const QString& body);

}  // namespace gateway
