#pragma once
#include <QList>
#include <QString>

#include "common/operator.h"

class QWidget;

namespace common {

// A text the operator typed, with the label of its field.
struct TypedText {
  QString label;
  QString text;
  QWidget* field = nullptr;  // gets the focus when refused
};

// The one rule for what goes to the SMS gateway, into connect.ini or a GBK file: a character GBK
// cannot hold would arrive as '?'. Each field holding one is named with those characters in one box,
// the focus goes to the first, and false comes back: the caller then saves and sends nothing.
bool onlyGbk(Operator& op, const QString& caption, const QList<TypedText>& fields);

// The box's text for these fields, or empty when every character fits.
QString gbkRefusal(const QList<TypedText>& fields);

}  // namespace common
