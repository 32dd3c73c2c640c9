#pragma once
// The memory-pressure settings of the page's process: the engine works to
// keep the process under the limit (releasing caches, collecting garbage as
// it nears it) and ends the process when it cannot. The one place that
// decides the thresholds and the poll interval.

#include <memory>

typedef struct _WebKitMemoryPressureSettings WebKitMemoryPressureSettings;

namespace orvane {

struct MemoryPressureSettingsDeleter {
  void operator()(WebKitMemoryPressureSettings* settings) const;
};
using MemoryPressureSettingsPtr =
    std::unique_ptr<WebKitMemoryPressureSettings, MemoryPressureSettingsDeleter>;

// Settings that end the page's process above `limitMb` megabytes; null (the
// engine's own, which end nothing) for 0.
MemoryPressureSettingsPtr pageMemorySettings(unsigned limitMb);

}  // namespace orvane
