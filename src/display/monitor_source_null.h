#pragma once
// A monitor source whose monitors a test sets.

#include <utility>

#include "display/monitor_source.h"

namespace orvane {

class NullMonitorSource final : public MonitorSource {
 public:
  std::vector<MonitorRect> monitors() const override { return monitors_; }
  std::vector<std::string> monitorNames() const override { return names_; }
  void setChangedHandler(std::function<void()> handler) override { changed_ = std::move(handler); }

  // Names go with the monitors of the same place; none means unnamed.
  void setMonitors(std::vector<MonitorRect> monitors, std::vector<std::string> names = {}) {
    monitors_ = std::move(monitors);
    names_ = std::move(names);
  }
  // Replaces the monitors and reports the change, as a hot-plug would.
  void change(std::vector<MonitorRect> monitors, std::vector<std::string> names = {}) {
    setMonitors(std::move(monitors), std::move(names));
    if (changed_) changed_();
  }

 private:
  std::vector<MonitorRect> monitors_;
  std::vector<std::string> names_;
  std::function<void()> changed_;
};

}  // namespace orvane
