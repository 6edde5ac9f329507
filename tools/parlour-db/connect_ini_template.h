#pragma once
#include <QString>

namespace store {
// The commented connect.ini an installation starts from: every key of both programs with its
// meaning and default, from the programs' own setting tables. Text; the file itself is GBK.
QString connectIniTemplate();
}  // namespace store
