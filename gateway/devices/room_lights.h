#pragma once
#include <QString>

namespace gateway {

// The light command for a room from its state and service flag; empty for states that have no light
// (cleaning, out of use, ...). A pending service call flashes green whatever the state.
QString lightCommand(const QString& roomCode, const QString& roomState, const QString& serviceFlag);

}  // namespace gateway
