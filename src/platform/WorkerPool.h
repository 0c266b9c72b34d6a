#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ProcessorSlots.h"
#include "platform/ThreadEntry.h"

namespace tavlo::platform {

// A pool of worker threads serving tasks in submission order. A task that throws ends neither
// its worker nor the program: what it lets escape goes to the owner's `onTaskFailure`, on the
// worker, which then serves the next task. Without a handler the pool keeps the first such
// failure for its owner to ask for; tasks that catch their own (a TaskGroup's) need none.
//
// The pool also bounds the threads that compute with its workers: it has `processorCount`
// processors, each task runs on one of them, and a thread outside the pool that competes for
// the processors (the inflater of an input copy) holds one while it computes (Processor),
// ahead of the workers, whose tasks it feeds. So however many threads a run has, no more than
// that many of them compute at once.
//
// A task goes to the worker that became idle last: a light load stays on a few threads, warm,
// instead of waking a different one for every task.
class WorkerPool {
 public:
  // Holds one of the pool's processors from construction on, for a thread outside it; paused
  // (and given back meanwhile) while the thread waits. None held for a null pool.
  class Processor {
   public:
    explicit Processor(WorkerPool* pool);
    ~Processor();
    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;
    void pause();
    void resume();

   private:
    WorkerPool* m_pool;
    bool m_held = false;
  };

  // Throws std::system_error, having ended the workers it made, when a thread cannot be started.
  // `processorCount` 0: one per worker.
  explicit WorkerPool(std::size_t threadCount, TaskFailureHandler onTaskFailure = {}, std::size_t processorCount = 0);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The workers of a run that may compute on `processors` threads at once. From four on, the
  // two inflaters of a patient's copies keep two of them: a worker beside them would take a
  // processor whenever an inflater waits a moment for its ring, and hold it up when it goes
  // on. With fewer, every processor has a worker, for the patients inflated ahead (which
  // leave the inflaters idle) to be scanned on all of them.
  static std::size_t workerCountFor(std::size_t processors);
  // The process-wide pool: one processor per processor the process may use and
  // workerCountFor() them workers, made on first use. The inflaters take a processor first.
  static WorkerPool& shared();

  void submit(std::function<void()> task);
  // Whether a task submitted now would begin at once: a worker waits for one, and a processor
  // is free. A hint: it may have changed by the time the task is submitted.
  bool hasFreeProcessor();
  std::size_t threadCount() const { return m_threads.size(); }
  std::size_t processorCount() const { return m_processorCount; }
  // The first exception a task let escape, with no handler given; null while there is none.
  std::exception_ptr unhandledFailure() const;

 private:
  // A worker waiting for a task, woken alone.
  struct Idler {
    std::condition_variable wake;
    bool woken = false;
  };
  void work(Idler& self);
  void stop();  // lets the workers serve what is queued, then joins them
  void keepUnhandled(std::exception_ptr failure);

  const TaskFailureHandler m_onTaskFailure;
  const std::size_t m_processorCount;
  ProcessorSlots m_processors;
  mutable std::mutex m_mutex;
  std::deque<std::function<void()>> m_tasks;
  std::vector<std::unique_ptr<Idler>> m_idlers;  // one per worker
  std::vector<Idler*> m_idle;                    // waiting for a task, the last to wait last
  bool m_stopping = false;
  std::exception_ptr m_unhandledFailure;
  std::vector<std::thread> m_threads;
};

}  // namespace tavlo::platform
