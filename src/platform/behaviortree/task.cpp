/*
 * Holds the status names, the tasks' access to their scene object, and the rules by which parents
 * react to a finished child. Each rule moves m_Current and returns Running to continue or a final
 * status; BehaviorTree::Run acts on both.
 */
#include "platform/behaviortree/task.h"

#include "platform/behaviortree/behavior_tree.h"
#include "platform/core/scene_object.h"

namespace platform::bt {

const char* TaskStatusName(TaskStatus status) {
    switch (status) {
        case TaskStatus::Inactive:
            return "Inactive";
        case TaskStatus::Failure:
            return "Failure";
        case TaskStatus::Success:
            return "Success";
        case TaskStatus::Running:
            return "Running";
    }
    // Reached by a number cast to the enum outside 0 to 3.
    return "Unknown";
}

SceneObject* Task::sceneObject() const {
    return m_Owner ? &m_Owner->sceneObject() : nullptr;
}

Transform* Task::transform() const {
    return m_Owner ? &m_Owner->transform() : nullptr;
}

Task* ParentTask::AddChild(std::unique_ptr<Task> child) {
    if (!child) return nullptr;
    m_Children.push_back(std::move(child));
    // The child lives on the heap, so this pointer stays valid when the vector grows.
    return m_Children.back().get();
}

TaskStatus Sequence::OnChildFinished(TaskStatus status) {
    if (status != TaskStatus::Success) return TaskStatus::Failure;
    // With three children, successes move m_Current to 1 and 2 (Running), then to 3, which
    // finishes with Success.
    ++m_Current;
    return m_Current >= children().size() ? TaskStatus::Success : TaskStatus::Running;
}

TaskStatus Selector::OnChildFinished(TaskStatus status) {
    if (status == TaskStatus::Success) return TaskStatus::Success;
    ++m_Current;
    return m_Current >= children().size() ? TaskStatus::Failure : TaskStatus::Running;
}

TaskStatus Inverter::OnChildFinished(TaskStatus status) {
    // Skips whatever children remain, so the first result decides.
    m_Current = children().size();
    return status == TaskStatus::Success ? TaskStatus::Failure : TaskStatus::Success;
}

}  // namespace platform::bt
