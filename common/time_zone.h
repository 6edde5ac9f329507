#pragma once

namespace common {

// Where TZ is not set, sets it to the system's zone file. With TZ unset the C library looks at
// /etc/localtime again on every local-time conversion (a file system call each time the clock is
// read, several per datagram); named, the zone is read once. A change of the system's zone is then
// seen at the next start. Call first thing in main, before any thread starts.
void readTimeZoneOnce();

}  // namespace common
