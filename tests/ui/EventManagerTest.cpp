// The deferred event queue: order, one-update delay of re-posts, null
// listeners, listeners that go away, and recycling through the pool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/EventManager.h"

namespace Kite {
namespace {

class Recorder : public EventListener {
 public:
  explicit Recorder(std::vector<std::string>* log) : mLog(log) {}
  ~Recorder() override = default;
  void OnEvent(void* sender, int32_t type, intptr_t a1, intptr_t a2) override {
    mLog->push_back(std::to_string(type) + ":" + std::to_string(a1) + "," + std::to_string(a2) +
                    (sender == this ? " self" : ""));
    if (repost > 0) {
      --repost;
      EventManager::instance()->Post(this, this, type + 1, 0, 0);
    }
  }
  int repost = 0;

 private:
  std::vector<std::string>* mLog;
};

class EventManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { events = new EventManager(); }
  void TearDown() override {
    delete events;
    EventManager::reset_instance();
  }
  EventManager* events = nullptr;
  std::vector<std::string> log;
};

TEST_F(EventManagerTest, DeliversInPostingOrderAtTheNextDispatch) {
  Recorder r(&log);
  events->Post(&r, nullptr, 1, 10, 11);
  events->Post(&r, nullptr, 2, 20, 21);
  events->Post(nullptr, nullptr, 9, 0, 0);  // discarded without a call
  events->Post(&r, &r, 3, -1, 0);
  EXPECT_TRUE(log.empty());
  events->Dispatch();
  EXPECT_EQ(log, (std::vector<std::string>{"1:10,11", "2:20,21", "3:-1,0 self"}));
  EXPECT_EQ(events->GetCount(), 0);
  events->Dispatch();  // empty queue
  EXPECT_EQ(log.size(), 3u);
}

TEST_F(EventManagerTest, APostFromAHandlerWaitsForTheNextDispatch) {
  Recorder r(&log);
  r.repost = 1000;  // a handler re-posting for ever cannot hold up one dispatch
  events->Post(&r, &r, 0, 0, 0);
  events->Dispatch();
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(events->GetCount(), 1);
  events->Dispatch();
  EXPECT_EQ(log, (std::vector<std::string>{"0:0,0 self", "1:0,0 self"}));
  r.repost = 0;
  events->Dispatch();
}

TEST_F(EventManagerTest, RecordsOfADestroyedListenerAreDropped) {
  Recorder keep(&log);
  auto* gone = new Recorder(&log);
  events->Post(gone, nullptr, 1, 0, 0);
  events->Post(&keep, nullptr, 2, 0, 0);
  delete gone;
  events->Dispatch();  // ASan would see a call through the freed listener
  EXPECT_EQ(log, (std::vector<std::string>{"2:0,0"}));
}

TEST_F(EventManagerTest, ThePoolGrowsByEightAndRecycles) {
  Recorder r(&log);
  // Fill up the free list so the counts below start on a block boundary.
  const int32_t blocksBefore = EventManager::PoolBlockCount();
  const int32_t freeBefore = EventManager::PoolFreeCount();
  for (int i = 0; i < freeBefore; ++i) events->Post(&r, nullptr, 0, 0, 0);
  EXPECT_EQ(EventManager::PoolFreeCount(), 0);
  EXPECT_EQ(EventManager::PoolBlockCount(), blocksBefore);
  events->Post(&r, nullptr, 0, 0, 0);  // one more: a new block of 8
  EXPECT_EQ(EventManager::PoolBlockCount(), blocksBefore + 1);
  EXPECT_EQ(EventManager::PoolFreeCount(), 7);
  events->Dispatch();
  const int32_t total = EventManager::PoolFreeCount();
  EXPECT_EQ(total, freeBefore + 8);
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < total; ++i) events->Post(&r, nullptr, 0, 0, 0);
    events->Dispatch();
  }
  EXPECT_EQ(EventManager::PoolBlockCount(), blocksBefore + 1);
}

TEST_F(EventManagerTest, DestructionReturnsPendingRecordsUndelivered) {
  Recorder r(&log);
  const int32_t freeBefore = EventManager::PoolFreeCount();
  events->Post(&r, nullptr, 0, 0, 0);
  events->Post(&r, nullptr, 0, 0, 0);
  delete events;
  EventManager::reset_instance();
  events = new EventManager();
  EXPECT_TRUE(log.empty());
  EXPECT_GE(EventManager::PoolFreeCount(), freeBefore);
}

}  // namespace
}  // namespace Kite
