#pragma once
// The room for allocations whose size guest code chooses.
//
// `Array.filled(2147483647, 0)` asks for 32 GiB of element storage in one
// go. Reserved that way, the storage is usually granted (the kernel
// overcommits) and the process is killed once the elements are written;
// a host would report its out-of-memory failure instead, which is what the
// guest sees here: such a request is checked against the room the process
// has before anything is allocated.

#include <cstddef>

namespace vesk::values {

// Fails with an out-of-memory failure "Java heap space" when `count` items of
// `itemSize` bytes exceed the room for one allocation: the memory the system
// reports available now, and what the process's address-space and data
// limits and its control group's memory limit leave. Requests below 64 MiB
// are not checked (they cost one comparison); a limit that cannot be read
// does not count.
void requireGuestCapacity(std::size_t count, std::size_t itemSize);

}  // namespace vesk::values
