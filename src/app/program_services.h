/*
 * These adapters carry no state of their own, and their inline members pass straight through to
 * the wrapped object. The guard owns its InstanceMutex. The day log, the server access and the
 * screen choice hold references only, so the wrapped writer, link and picker must live at least as
 * long as the adapter.
 */
#pragma once
// The program's own implementations of the application's services: the
// instance guard over InstanceMutex, the day log over a LogWriter (the
// program's log), the server over ServerLink, the monitor picker over
// ScreenPicker.

#include <string>
#include <vector>

#include "app/app_services.h"
#include "display/screen_picker.h"
#include "log/log_writer.h"
#include "server/server_link.h"
#include "sys/instance_mutex.h"

namespace orvane {

class InstanceMutexGuard final : public InstanceGuard {
 public:
  InstanceMutexGuard() = default;
  // Lock files in `lockDirectory` instead of the default folder.
  explicit InstanceMutexGuard(std::string lockDirectory) : mutex_(std::move(lockDirectory)) {}
  explicit InstanceMutexGuard(std::vector<LockPlace> places) : mutex_(std::move(places)) {}

  bool acquire(const std::string& name) override { return mutex_.acquire(name); }
  void release() override { mutex_.release(); }
  std::string problem() const override { return mutex_.problem(); }
  bool held() const { return mutex_.held(); }

 private:
  InstanceMutex mutex_;
};

class WriterDayLog final : public DayLog {
 public:
  // Defaults to appLog(), the program's shared writer. A writer passed in instead is kept by
  // reference, not copied.
  explicit WriterDayLog(LogWriter& writer = appLog()) : writer_(writer) {}

  bool open(const std::string& appName, const std::string& baseDirectory) override {
    return writer_.open(appName, baseDirectory);
  }
  void write(std::string_view category, std::string_view message) override {
    writer_.write(category, message);
  }
  void close() override { writer_.close(); }

  // Hands out the wrapped writer itself, for callers that need more than the DayLog calls.
  LogWriter& writer() { return writer_; }

 private:
  LogWriter& writer_;
};

class ServerLinkAccess final : public ServerAccess {
 public:
  explicit ServerLinkAccess(ServerLink& link) : link_(link) {}

  void init(const std::string& configPath) override { link_.init(configPath); }
  std::string webBase() override { return link_.webBase(); }
  // The only member that is not a one-line forward here.
  bool isReady(std::stop_token stop) override;
  void shutdown() override { link_.shutdown(); }

  // Hands out the wrapped link itself, for callers that need more than the ServerAccess calls.
  ServerLink& link() { return link_; }

 private:
  ServerLink& link_;
};

class ScreenPickerChoice final : public ScreenChoice {
 public:
  explicit ScreenPickerChoice(ScreenPicker& picker) : picker_(picker) {}
  void runModal() override { picker_.runModal(); }
  void close() override { picker_.close(); }
  bool isOpen() const override { return picker_.isOpen(); }

 private:
  ScreenPicker& picker_;
};

}  // namespace orvane
