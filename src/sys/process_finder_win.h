#pragma once
// Processes by executable name through the system's process snapshot
// (CreateToolhelp32Snapshot).

#include "sys/system_services.h"

namespace orvane {

// The id of the first process in the snapshot's order that matches the
// query, or -1. Names compare case-insensitively on the executable's file
// name with its extension; a path compares with the executable's folder
// (ending in '\'), as a prefix or, with exactPath, whole.
long findProcess(const ProcessQuery& query);

}  // namespace orvane
