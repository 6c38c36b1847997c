// The deferred event queue: any object posts a small event to a listener and
// it is delivered at the start of the next update, before any widget updates.
// Records come from a pool shared by the program that grows by eight records
// and never shrinks.
#pragma once

#include <cstdint>

#include "util/Singleton.h"

namespace Kite {

// Told of the events posted to it; checks sender and type itself. The two
// arguments carry integers or pointers as poster and listener agree.
class EventListener {
 public:
  virtual void OnEvent(void* sender, int32_t type, intptr_t arg1, intptr_t arg2) = 0;

 protected:
  // Pending records addressed to a listener that goes away are dropped.
  virtual ~EventListener();
};

struct EventRecord {
  EventListener* listener = nullptr;
  void* sender = nullptr;
  int32_t type = 0;
  intptr_t arg1 = 0;
  intptr_t arg2 = 0;
  EventRecord* prev = nullptr;
  EventRecord* next = nullptr;
  void* owner = nullptr;  // the queue holding it; null while free
};

class EventManager : public tusm::singleton<EventManager> {
 public:
  static constexpr int kRecordsPerBlock = 8;

  EventManager();
  // Pending records go back to the pool undelivered.
  ~EventManager() override;

  void Post(EventListener* listener, void* sender, int32_t type, intptr_t arg1, intptr_t arg2);
  // Delivers the records queued before the call, in posting order; records
  // posted meanwhile wait for the next call.
  void Dispatch();
  // Pending records addressed to the listener are discarded at delivery.
  void ForgetListener(EventListener* listener);

  int32_t GetCount() const { return mCount; }

  // The pool (program-wide).
  static int32_t PoolFreeCount();
  static int32_t PoolBlockCount();

 private:
  EventRecord* mFirst = nullptr;
  EventRecord* mLast = nullptr;
  int32_t mCount = 0;
};

}  // namespace Kite
