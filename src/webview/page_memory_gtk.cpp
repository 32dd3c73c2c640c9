#include "webview/page_memory_gtk.h"

#include <webkit2/webkit2.h>

namespace orvane {

namespace {

// Fractions of the limit. The engine releases memory gently from the first,
// hard from the second, and ends the process at the third: at the limit.
constexpr double kConservativeThreshold = 0.5;
constexpr double kStrictThreshold = 0.8;
constexpr double kKillThreshold = 1.0;
// Seconds between the engine's measurements of the process. A page that
// grows fast gets this long past the limit before it is ended.
constexpr double kPollInterval = 5.0;

}  // namespace

void MemoryPressureSettingsDeleter::operator()(WebKitMemoryPressureSettings* settings) const {
  webkit_memory_pressure_settings_free(settings);
}

MemoryPressureSettingsPtr pageMemorySettings(unsigned limitMb) {
  if (limitMb == 0) return nullptr;
  MemoryPressureSettingsPtr settings(webkit_memory_pressure_settings_new());
  webkit_memory_pressure_settings_set_memory_limit(settings.get(), limitMb);
  // Each threshold must stay between its neighbours at every step, so the
  // highest goes first.
  webkit_memory_pressure_settings_set_kill_threshold(settings.get(), kKillThreshold);
  webkit_memory_pressure_settings_set_strict_threshold(settings.get(), kStrictThreshold);
  webkit_memory_pressure_settings_set_conservative_threshold(settings.get(),
                                                             kConservativeThreshold);
  webkit_memory_pressure_settings_set_poll_interval(settings.get(), kPollInterval);
  return settings;
}

}  // namespace orvane
