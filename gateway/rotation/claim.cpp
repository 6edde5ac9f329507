/*
 * Holds one process-wide callback and runs it, if set, between a pick and its claims.
 */
#include "gateway/rotation/claim.h"

namespace gateway {

namespace {

std::function<void()>& hook() {
  static std::function<void()> h;
  return h;
}

}  // namespace

void setBeforeClaimHook(std::function<void()> h) { hook() = std::move(h); }

void beforeClaim() {
  if (hook()) hook()();
}

}  // namespace gateway
