#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/MainLoop.h"
#include "platform/ProcessorCount.h"
#include "platform/ProcessorSlots.h"
#include "platform/SerialQueue.h"
#include "platform/TaskGroup.h"
#include "platform/WorkerPool.h"

using namespace tavlo::platform;

namespace {

// The text of a kept failure: "bad_alloc" for running out of memory, else the exception's own.
std::string textOf(const std::exception_ptr& failure) {
  if (!failure) return "";
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return "bad_alloc";
  } catch (const std::exception& error) {
    return error.what();
  }
}

}  // namespace

// Each queue's thread outlives the task that threw and serves the next one; the owner's
// handler learns of the failure, or the queue keeps it when there is none.
TEST(WorkerPool, ATaskThatThrowsGoesToItsOwnersHandlerAndTheWorkerServesTheNext) {
  std::vector<std::string> handled;
  bool nextRan = false;
  {
    WorkerPool pool(1, [&](std::exception_ptr failure) { handled.push_back(textOf(failure)); });
    pool.submit([] { throw std::bad_alloc(); });
    pool.submit([&] { nextRan = true; });
  }
  EXPECT_EQ(handled, (std::vector<std::string>{"bad_alloc"}));
  EXPECT_TRUE(nextRan);
}

TEST(SerialQueue, WithoutAHandlerKeepsTheFirstFailureAndGoesOn) {
  SerialQueue queue("test.failing");
  std::vector<int> ran;
  queue.async([] { throw std::runtime_error("first"); });
  queue.async([&] { ran.push_back(1); });
  queue.async([] { throw std::runtime_error("second"); });
  queue.sync([&] { ran.push_back(2); });
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(textOf(queue.unhandledFailure()), "first");
}

TEST(SerialQueue, SyncThrowsWhatItsTaskThrewToItsCaller) {
  SerialQueue queue("test.sync");
  EXPECT_THROW(queue.sync([] { throw std::bad_alloc(); }), std::bad_alloc);
  bool ran = false;
  queue.sync([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(queue.unhandledFailure(), nullptr) << "the caller had it";
}

TEST(TaskGroup, KeepsTheFirstFailureOfItsTasksAndWaitsForEveryTask) {
  WorkerPool pool(1);  // one worker: the tasks run, and fail, in the order submitted
  TaskGroup group(pool);
  std::atomic<int> finished{0};
  group.async([&] { finished.fetch_add(1); });
  group.async([] { throw std::bad_alloc(); });
  group.async([] { throw std::runtime_error("later"); });
  group.async([&] { finished.fetch_add(1); });
  group.wait();
  EXPECT_EQ(finished.load(), 2);
  EXPECT_EQ(group.pending(), 0u);
  EXPECT_EQ(textOf(group.firstFailure()), "bad_alloc");
  EXPECT_EQ(pool.unhandledFailure(), nullptr) << "the group's tasks let nothing reach the pool";
}

TEST(SerialQueue, RunsTasksOneAtATimeInQueueOrder) {
  std::vector<int> order;
  std::atomic<int> running{0};
  bool overlapped = false;
  {
    SerialQueue queue("test.serial");
    for (int i = 0; i < 200; ++i) {
      queue.async([&, i] {
        // fetch_add gives the count before the addition, so anything but 0 means another task is
        // still between its add and its subtraction.
        if (running.fetch_add(1) != 0) overlapped = true;
        order.push_back(i);
        running.fetch_sub(1);
      });
    }
    // The empty task is queued last and sync waits for it, so all 200 are done before this thread
    // reads the size.
    queue.sync([] {});
    EXPECT_EQ(order.size(), 200u);
  }
  EXPECT_FALSE(overlapped);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(SerialQueue, DestructorRunsWhatIsStillQueued) {
  std::atomic<int> ran{0};
  {
    SerialQueue queue("test.drain");
    // No sync here: the scope may end with tasks still waiting, and `ran` outlives the queue for
    // them.
    for (int i = 0; i < 50; ++i) queue.async([&] { ran.fetch_add(1); });
  }
  EXPECT_EQ(ran.load(), 50);
}

TEST(TaskGroup, WaitReturnsOnlyAfterEveryTaskFinished) {
  WorkerPool pool(4);
  TaskGroup group(pool);
  std::atomic<int> finished{0};
  for (int i = 0; i < 64; ++i) {
    group.async([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      finished.fetch_add(1);
    });
  }
  group.wait();
  EXPECT_EQ(finished.load(), 64);
  EXPECT_EQ(group.pending(), 0u);
}

TEST(TaskGroup, SlidingWindowNeverExceedsItsBound) {
  WorkerPool pool(8);
  TaskGroup group(pool);
  std::atomic<int> inFlight{0};
  std::atomic<int> maxInFlight{0};
  for (int i = 0; i < 100; ++i) {
    // Returns with at most 2 tasks pending; the one added next makes 3, though 8 workers could
    // take more.
    group.waitUntilPendingBelow(3);
    group.async([&] {
      int now = inFlight.fetch_add(1) + 1;
      int seen = maxInFlight.load();
      // A failed exchange reloads `seen`: if another task has stored 3 meanwhile, a task with
      // `now` 3 leaves the loop.
      while (now > seen && !maxInFlight.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      inFlight.fetch_sub(1);
    });
  }
  group.wait();
  EXPECT_LE(maxInFlight.load(), 3);
  EXPECT_GE(maxInFlight.load(), 2);
}

// Under `taskset` or a container's quota the process may use fewer processors than the
// machine has; a worker per hardware thread would then only crowd them.
// The shared pool computes on one processor per processor the process may use.
TEST(WorkerPool, SharedPoolHasOneProcessorPerProcessorTheProcessMayUse) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(usableProcessorCount(), static_cast<std::size_t>(CPU_COUNT(&allowed)));
  EXPECT_EQ(WorkerPool::shared().processorCount(), usableProcessorCount());
  EXPECT_EQ(WorkerPool::shared().threadCount(), WorkerPool::workerCountFor(usableProcessorCount()));

  int first = 0;
  while (!CPU_ISSET(first, &allowed)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const std::size_t underOne = usableProcessorCount();
  ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(underOne, 1u);
}

// From four processors on the workers leave two to a patient's inflaters; with fewer every
// processor has a worker.
TEST(WorkerPool, TheWorkersLeaveTwoProcessorsToTheInflatersFromFourOn) {
  const std::vector<std::pair<std::size_t, std::size_t>> cases = {{1, 1}, {2, 2}, {3, 3}, {4, 2}, {5, 3}, {15, 13}};
  for (const auto& [processors, workers] : cases) EXPECT_EQ(WorkerPool::workerCountFor(processors), workers) << processors;
}

// A processor given back goes to a waiting feeder (an inflater) before a waiting worker task,
// whichever began to wait first; then to the others.
TEST(ProcessorSlots, AFeederTakesAProcessorGivenBackBeforeTheOthers) {
  ProcessorSlots slots(1);
  slots.acquire();
  std::mutex orderMutex;
  std::vector<std::string> order;
  const auto takeAndGiveBack = [&](bool feeder, const char* name) {
    feeder ? slots.acquireForFeeder() : slots.acquire();
    {
      const std::lock_guard lock(orderMutex);
      order.emplace_back(name);
    }
    slots.release();
  };
  std::thread worker(takeAndGiveBack, false, "worker");
  while (slots.waiting() < 1) std::this_thread::yield();
  std::thread feeder(takeAndGiveBack, true, "feeder");
  while (slots.waiting() < 2) std::this_thread::yield();
  EXPECT_FALSE(slots.available());
  slots.release();
  worker.join();
  feeder.join();
  EXPECT_EQ(order, (std::vector<std::string>{"feeder", "worker"}));
  EXPECT_TRUE(slots.available());
}

// Workers and threads outside the pool that hold its processors never compute more at once
// than it has processors: here 3, for 4 workers and 3 outside threads all wanting to.
TEST(WorkerPool, NoMoreThreadsComputeAtOnceThanThePoolHasProcessors) {
  std::atomic<int> computing{0};
  std::atomic<int> most{0};
  const auto compute = [&] {
    const int now = ++computing;
    for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    --computing;
  };
  {
    WorkerPool pool(4, {}, 3);
    EXPECT_EQ(pool.processorCount(), 3u);
    TaskGroup group(pool);
    for (int i = 0; i < 40; ++i) group.async(compute);
    std::vector<std::thread> outside;
    for (int t = 0; t < 3; ++t) {
      outside.emplace_back([&] {
        WorkerPool::Processor processor(&pool);
        for (int i = 0; i < 10; ++i) {
          compute();
          processor.pause();  // waiting: another may compute meanwhile
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          processor.resume();
        }
      });
    }
    for (std::thread& thread : outside) thread.join();
    group.wait();
  }
  EXPECT_EQ(most.load(), 3);
}

TEST(MainLoop, ActionsFromOneThreadRunInOrderOnTheLoopThread) {
  MainLoop loop;
  std::vector<int> order;
  bool allOnLoopThread = true;
  std::thread producer([&] {
    EXPECT_FALSE(loop.isCurrent());
    for (int i = 0; i < 100; ++i) {
      loop.perform([&, i] {
        allOnLoopThread = allOnLoopThread && loop.isCurrent();
        order.push_back(i);
      });
    }
    // May come before run() has started; the 100 actions handed over earlier must run all the
    // same.
    loop.quit();
  });
  loop.run();
  producer.join();
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  EXPECT_TRUE(allOnLoopThread);
}

TEST(MainLoop, PerformOnTheMainThreadActsAtOnce) {
  MainLoop loop;
  bool done = false;
  // run() is never called, so `done` can be true only if perform() ran the action inside this
  // call.
  loop.perform([&] { done = true; });
  EXPECT_TRUE(done);
}
