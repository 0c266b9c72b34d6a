#pragma once

#include <exception>
#include <functional>

namespace tavlo::platform {

// Told, on the thread that ran a task, of the exception the task let escape (out of memory,
// most often). It decides whose failure that is; it must not throw.
using TaskFailureHandler = std::function<void(std::exception_ptr)>;

// Runs `task` as the entry of every thread the core starts runs its work: what the task lets
// escape goes to `onFailure`, and the thread lives on, instead of the program ending in
// std::terminate. `onFailure` must be set.
void runAtThreadEntry(const std::function<void()>& task, const TaskFailureHandler& onFailure) noexcept;

}  // namespace tavlo::platform
