#pragma once
#include <QString>

namespace store {

// Words of zy_shiftswap, the gateway's record of each day's shift swap.
namespace shift_swap {  // zy_shiftswap.fkind
using namespace Qt::StringLiterals;
inline const QString kDaily = u"每日"_s;
inline const QString kPeriodic = u"定期"_s;
}  // namespace shift_swap

}  // namespace store
