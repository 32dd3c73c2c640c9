#pragma once
// A maker's library that records what it is asked and answers what a test
// set. Safe to call from several threads, as the update and the push channel do.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/maker_library.h"

namespace orvane {

class NullMakerLibrary final : public MakerLibrary {
 public:
  // The defaulted == lets a test compare a recorded call with an expected one as a whole,
  // including whether data was absent.
  struct MessageCall {
    std::string c, a, uid;
    std::optional<std::string> data;
    bool operator==(const MessageCall&) const = default;
  };

  std::string machineName() override {
    std::lock_guard lock(mutex_);
    // Counted on every call, even when the stored answer is empty.
    ++machineNameCalls_;
    return machineNameAnswer_;
  }
  std::string loginText(const std::string& c, const std::string& a, const std::string& uid,
                        const std::optional<std::string>& data) override {
    std::lock_guard lock(mutex_);
    messageCalls_.push_back({c, a, uid, data});
    return loginTextAnswer_;
  }
  void update(const UpdateArguments& arguments) override {
    std::lock_guard lock(mutex_);
    // Only records and returns at once, so a test never waits on an update.
    updates_.push_back(arguments);
  }
  std::string problem() const override {
    std::lock_guard lock(mutex_);
    // An empty problem, the default, means the library reports nothing wrong.
    return problem_;
  }

  // What tests set.
  void setMachineName(std::string name) {
    std::lock_guard lock(mutex_);
    machineNameAnswer_ = std::move(name);
  }
  void setLoginText(std::string text) {
    std::lock_guard lock(mutex_);
    loginTextAnswer_ = std::move(text);
  }
  void setProblem(std::string problem) {
    std::lock_guard lock(mutex_);
    problem_ = std::move(problem);
  }

  // What was asked.
  int machineNameCalls() const {
    std::lock_guard lock(mutex_);
    return machineNameCalls_;
  }
  // Returns a copy made under the lock, so a test can read it while other threads go on calling.
  std::vector<MessageCall> messageCalls() const {
    std::lock_guard lock(mutex_);
    return messageCalls_;
  }
  std::vector<UpdateArguments> updates() const {
    std::lock_guard lock(mutex_);
    return updates_;
  }

 private:
  // Mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  std::string machineNameAnswer_;
  std::string loginTextAnswer_;
  std::string problem_;
  int machineNameCalls_ = 0;
  std::vector<MessageCall> messageCalls_;
  std::vector<UpdateArguments> updates_;
};

}  // namespace orvane
