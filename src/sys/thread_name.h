#pragma once
// Names the calling thread for debuggers, process listings and crash
// reports; best effort, silent when the system cannot.

namespace orvane {

// At most 15 characters survive on Linux.
void nameCurrentThread(const char* name);

}  // namespace orvane
