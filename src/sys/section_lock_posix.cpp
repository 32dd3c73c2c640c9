/*
 * Implements the re-entrant lock with a plain mutex plus an owner id and a depth; only the thread
 * stored as owner counts the depth or unlocks the mutex.
 */
#include <atomic>
#include <mutex>
#include <thread>

#include "sys/section_lock.h"

namespace orvane {

struct SectionLock::State {
  std::mutex mutex;
  // Atomic because other threads read it to learn that they are not the owner; relaxed order
  // suffices since a thread finds its own id here only after storing it itself.
  std::atomic<std::thread::id> owner{};
  unsigned depth = 0;  // touched only by the owner
};

SectionLock::SectionLock() = default;

SectionLock::~SectionLock() { destroy(); }

void SectionLock::init() {
  destroy();
  state_ = std::make_unique<State>();
}

void SectionLock::enter() {
  State* s = state_.get();
  if (s == nullptr) return;
  const std::thread::id self = std::this_thread::get_id();
  if (s->owner.load(std::memory_order_relaxed) == self) {
    ++s->depth;
    return;
  }
  s->mutex.lock();
  s->owner.store(self, std::memory_order_relaxed);
  s->depth = 1;
}

bool SectionLock::tryEnter() {
  State* s = state_.get();
  if (s == nullptr) return false;
  const std::thread::id self = std::this_thread::get_id();
  if (s->owner.load(std::memory_order_relaxed) == self) {
    ++s->depth;
    return true;
  }
  if (!s->mutex.try_lock()) return false;
  s->owner.store(self, std::memory_order_relaxed);
  s->depth = 1;
  return true;
}

void SectionLock::leave() {
  State* s = state_.get();
  if (s == nullptr) return;
  if (s->owner.load(std::memory_order_relaxed) != std::this_thread::get_id()) return;
  // The mutex is unlocked only when the owner's last nested enter is matched: two enters need two
  // leaves.
  if (--s->depth > 0) return;
  s->owner.store(std::thread::id(), std::memory_order_relaxed);
  s->mutex.unlock();
}

void SectionLock::destroy() {
  State* s = state_.get();
  if (s == nullptr) return;
  if (s->owner.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
    s->owner.store(std::thread::id(), std::memory_order_relaxed);
    s->mutex.unlock();
  }
  state_.reset();
}

}  // namespace orvane
