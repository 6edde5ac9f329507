#pragma once
#include <functional>

namespace gateway {

// A technician read as free is taken with store::Technicians::claim, which changes him only while
// he still reads as he was read; the caller goes on without him when another writer was first.

// Runs between reading technicians as free and claiming them. Unset in the programs; tests put a
// second writer here.
void setBeforeClaimHook(std::function<void()> hook);
void beforeClaim();

}  // namespace gateway
