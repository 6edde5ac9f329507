#pragma once
#include <QString>

namespace store {

// The yes/no words of every flag column (zy_dm settings, zy_yycmd.flage, reminder marks, fxz, ffjfw).
namespace flag {
using namespace Qt::StringLiterals;
inline const QString kYes = u"是"_s;
inline const QString kNo = u"否"_s;
}  // namespace flag

}  // namespace store
