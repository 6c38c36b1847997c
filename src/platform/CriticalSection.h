// A re-entrant lock and its scope guard.
#pragma once

#include <mutex>

class CriticalSection {
 public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Enter() { mMutex.lock(); }
  void Leave() { mMutex.unlock(); }
  bool TryEnter() { return mMutex.try_lock(); }

  // For std::lock_guard and friends.
  void lock() { mMutex.lock(); }
  void unlock() { mMutex.unlock(); }
  bool try_lock() { return mMutex.try_lock(); }

 private:
  std::recursive_mutex mMutex;
};

// Holds the critical section for the lifetime of the object.
class CritSectLock {
 public:
  explicit CritSectLock(CriticalSection& section) : mSection(section) { mSection.Enter(); }
  explicit CritSectLock(CriticalSection* section) : mSection(*section) { mSection.Enter(); }
  ~CritSectLock() { mSection.Leave(); }
  CritSectLock(const CritSectLock&) = delete;
  CritSectLock& operator=(const CritSectLock&) = delete;

 private:
  CriticalSection& mSection;
};
