#include <windows.h>

#include <atomic>

#include "sys/section_lock.h"

namespace orvane {

// A critical section is re-entrant for its owner already; the owner is kept
// beside it so that a leave or destroy by another thread does nothing, as on
// the other platforms (a critical section left by a non-owner breaks).
struct SectionLock::State {
  State() { InitializeCriticalSection(&section); }
  ~State() { DeleteCriticalSection(&section); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  CRITICAL_SECTION section;
  std::atomic<DWORD> owner{0};  // written only while the section is held
  unsigned depth = 0;           // touched only by the owner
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
  EnterCriticalSection(&s->section);
  s->owner.store(GetCurrentThreadId());
  ++s->depth;
}

bool SectionLock::tryEnter() {
  State* s = state_.get();
  if (s == nullptr || !TryEnterCriticalSection(&s->section)) return false;
  s->owner.store(GetCurrentThreadId());
  ++s->depth;
  return true;
}

void SectionLock::leave() {
  State* s = state_.get();
  if (s == nullptr || s->owner.load() != GetCurrentThreadId()) return;
  if (--s->depth == 0) s->owner.store(0);
  LeaveCriticalSection(&s->section);
}

void SectionLock::destroy() {
  State* s = state_.get();
  if (s == nullptr) return;
  if (s->owner.load() == GetCurrentThreadId()) {
    s->owner.store(0);
    for (; s->depth > 0; --s->depth) LeaveCriticalSection(&s->section);
  }
  state_.reset();
}

}  // namespace orvane
