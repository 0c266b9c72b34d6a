#include "platform/SpareThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace tavlo::platform;

namespace {

// Tasks that wait until `count` of them run at once, for a second at most: whether they met.
class Meeting {
 public:
  explicit Meeting(int count) : m_left(count) {}
  void arrive() {
    std::unique_lock lock(m_mutex);
    if (--m_left == 0) m_allCame.notify_all();
    if (!m_allCame.wait_for(lock, std::chrono::seconds(1), [this] { return m_left == 0; })) m_missed = true;
  }
  bool met() {
    const std::lock_guard lock(m_mutex);
    return !m_missed && m_left == 0;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_allCame;
  int m_left;
  bool m_missed = false;
};

}  // namespace

// Tasks under way at once each have a thread; a later task takes one they left instead of a new
// one, and join() returns only once its task has run.
TEST(SpareThreads, TasksAtOnceRunOnThreadsOfTheirOwnAndLaterOnesOnThoseLeft) {
  SpareThreads threads;
  Meeting meeting(3);
  std::vector<SpareThreads::Started> started;
  for (int i = 0; i < 3; ++i) started.push_back(threads.start([&meeting] { meeting.arrive(); }));
  for (SpareThreads::Started& task : started) task.join();
  EXPECT_TRUE(meeting.met());
  EXPECT_EQ(threads.threadCount(), 3u);

  for (int round = 0; round < 5; ++round) {
    std::atomic<bool> ran{false};
    SpareThreads::Started later = threads.start([&ran] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ran = true;
    });
    EXPECT_TRUE(later.joinable());
    later.join();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(later.joinable());
  }
  EXPECT_EQ(threads.threadCount(), 3u);
}

TEST(SpareThreads, EndWaitsForTheTasksUnderWay) {
  std::atomic<bool> ran{false};
  {
    SpareThreads threads;
    threads.start([&ran] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ran = true;
    });
  }
  EXPECT_TRUE(ran);
}
