#pragma once
#include "gateway/core/context.h"

namespace gateway {

// "04": a room asks for so many female and male technicians for a service item, by rotation.
// With zy_dm.fautolz "否" the request is queued for the front desk (zy_lzqq, zy_lzqqyy); otherwise
// technicians are picked from the board at once and every one lacking becomes a waiting rotation line
// item. The reply is f1 with what was done and the shortage note, or f2 when a check fails.
QString rotationRequest(Context& ctx, const QString& employeeCard, const QString& femaleCount, const QString& maleCount,
                        const QString& itemCode, const QString& roomCode);

}  // namespace gateway
