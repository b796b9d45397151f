#pragma once
// Result of a behaviour-tree task. The numbers are fixed: scripts and authored trees pass them as numbers.
namespace platform::bt {

enum class TaskStatus : int { Inactive = 0, Failure = 1, Success = 2, Running = 3 };

const char* TaskStatusName(TaskStatus status);

}  // namespace platform::bt
