#pragma once
#include <QString>
#include <functional>

class Db;

// Takes a technician for a room: his fstate becomes "占用" only while it still reads `from`
// (with `alsoSet`, assignments of our own such as the board times, in the same update). False when
// another writer changed him after he was read as free: the caller then goes on without him. A read
// followed by a plain write would let two writers (the front desk, a second datagram under SQL
// Server's read-committed isolation) give one technician two rooms.
bool claimTechnician(Db& db, const QString& technician, const QString& from, const QString& alsoSet = {});

// Runs between reading technicians as free and claiming them. Unset in the programs; tests put a
// second writer here.
void setBeforeClaimHook(std::function<void()> hook);
void beforeClaim();
