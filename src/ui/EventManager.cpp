/*
 * Keeps events in a doubly linked queue of records drawn from one pool shared by every queue, and
 * delivers them when Dispatch runs. Post appends at the tail, Dispatch pops from the head, and
 * ForgetListener nulls the listener of pending records so they are skipped when reached; a
 * listener's destructor calls it on the current instance. The pool hands out records from a free
 * list that grows a block of eight at a time and frees its blocks only when it is destroyed.
 */
#include "ui/EventManager.h"

#include <vector>

namespace Kite {

namespace {

// Free records and the blocks they live in; the blocks are freed when the
// program exits.
class RecordPool {
 public:
  ~RecordPool() {
    for (EventRecord* block : mBlocks) delete[] block;
  }
  // Every record handed out is reset, so fields from its last use never reach a new event.
  EventRecord* Alloc() {
    if (mFree == nullptr) Grow();
    EventRecord* r = mFree;
    mFree = r->next;
    --mFreeCount;
    *r = EventRecord();
    return r;
  }
  void Release(EventRecord* r) {
    *r = EventRecord();
    r->next = mFree;
    mFree = r;
    ++mFreeCount;
  }
  int32_t FreeCount() const { return mFreeCount; }
  int32_t BlockCount() const { return static_cast<int32_t>(mBlocks.size()); }

 private:
  // The new records are pushed onto the free list one by one; with an empty pool the first Post
  // grows it to one block and leaves seven free.
  void Grow() {
    auto* block = new EventRecord[EventManager::kRecordsPerBlock];
    mBlocks.push_back(block);
    for (int i = 0; i < EventManager::kRecordsPerBlock; ++i) Release(&block[i]);
  }
  EventRecord* mFree = nullptr;
  int32_t mFreeCount = 0;
  std::vector<EventRecord*> mBlocks;
};

RecordPool& Pool() {
  static RecordPool pool;
  return pool;
}

}  // namespace

EventListener::~EventListener() {
  if (EventManager* events = EventManager::instance()) events->ForgetListener(this);
}

EventManager::EventManager() = default;

EventManager::~EventManager() {
  EventRecord* r = mFirst;
  while (r != nullptr) {
    EventRecord* next = r->next;
    Pool().Release(r);
    r = next;
  }
  mFirst = mLast = nullptr;
  mCount = 0;
}

void EventManager::Post(EventListener* listener, void* sender, int32_t type, intptr_t arg1, intptr_t arg2) {
  EventRecord* r = Pool().Alloc();
  r->listener = listener;
  r->sender = sender;
  r->type = type;
  r->arg1 = arg1;
  r->arg2 = arg2;
  r->owner = this;
  r->prev = mLast;
  if (mLast != nullptr)
    mLast->next = r;
  else
    mFirst = r;
  mLast = r;
  ++mCount;
}

void EventManager::Dispatch() {
  if (mFirst == nullptr) return;
  EventRecord* const last = mLast;
  // Each record is unlinked before its call, so a handler may post (behind
  // `last`) or forget listeners safely.
  for (;;) {
    EventRecord* r = mFirst;
    mFirst = r->next;
    if (mFirst != nullptr)
      mFirst->prev = nullptr;
    else
      mLast = nullptr;
    --mCount;
    // The record is copied and returned to the pool before the call, so a handler that posts may
    // reuse it; `r` is afterwards compared only as an address.
    EventRecord copy = *r;
    Pool().Release(r);
    if (copy.listener != nullptr) copy.listener->OnEvent(copy.sender, copy.type, copy.arg1, copy.arg2);
    if (r == last || mFirst == nullptr) break;
  }
}

void EventManager::ForgetListener(EventListener* listener) {
  for (EventRecord* r = mFirst; r != nullptr; r = r->next)
    if (r->listener == listener) r->listener = nullptr;
}

int32_t EventManager::PoolFreeCount() { return Pool().FreeCount(); }
int32_t EventManager::PoolBlockCount() { return Pool().BlockCount(); }

}  // namespace Kite
