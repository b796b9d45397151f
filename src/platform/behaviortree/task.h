#pragma once
// Tasks of a behaviour tree. A task is initialized once when its tree first runs (OnAwake), then each run of
// the task is OnStart, OnUpdate every tick until it returns something other than Running, then OnEnd.
// OnFixedUpdate reaches the tasks that are running during a fixed step.
#include <memory>
#include <string>
#include <vector>

#include "platform/behaviortree/shared_variable.h"
#include "platform/behaviortree/task_status.h"

namespace platform {
class SceneObject;
class Transform;
}  // namespace platform

namespace platform::bt {

class BehaviorTree;

class Task {
public:
    Task() = default;
    virtual ~Task() = default;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    virtual void OnAwake() {}
    virtual void OnStart() {}
    virtual TaskStatus OnUpdate() { return TaskStatus::Success; }
    virtual void OnFixedUpdate() {}
    virtual void OnEnd() {}

    // The tree and its scene object; null before the tree adopted the task.
    BehaviorTree* Owner() const { return m_Owner; }
    SceneObject* sceneObject() const;
    Transform* transform() const;

    // The status of the last run (Running while it runs, Inactive before the first).
    TaskStatus status() const { return m_Status; }
    bool isRunning() const { return m_Running; }

    std::string friendlyName;

    // Shared-variable fields of this task, bound to the tree's variables of the same names.
    const std::vector<SharedVariableBase*>& variables() const { return m_Variables; }

protected:
    // Call from the constructor for each shared-variable field.
    void AddVariable(SharedVariableBase& variable) { m_Variables.push_back(&variable); }

private:
    friend class BehaviorTree;
    friend class ParentTask;

    BehaviorTree* m_Owner = nullptr;
    TaskStatus m_Status = TaskStatus::Inactive;
    bool m_Running = false;
    std::vector<SharedVariableBase*> m_Variables;
};

// A leaf that does something.
class Action : public Task {};
// A leaf that tests something: Success or Failure.
class Conditional : public Task {};

// A task with children, run by the tree one child at a time.
class ParentTask : public Task {
public:
    Task* AddChild(std::unique_ptr<Task> child);
    template <class T, class... A>
    T* Add(A&&... args) {
        return static_cast<T*>(AddChild(std::make_unique<T>(std::forward<A>(args)...)));
    }
    const std::vector<std::unique_ptr<Task>>& children() const { return m_Children; }

    // Index of the child to run next (children().size() when none is left).
    void OnStart() override { m_Current = 0; }
    // Decides after `child` finished with `status`: Running to go on with child m_Current, anything else
    // finishes this task with that status.
    virtual TaskStatus OnChildFinished(TaskStatus status) = 0;
    std::size_t current() const { return m_Current; }

protected:
    std::size_t m_Current = 0;

private:
    friend class BehaviorTree;
    std::vector<std::unique_ptr<Task>> m_Children;
};

// Runs its children in order until one fails (Failure) or all succeed (Success).
class Sequence : public ParentTask {
public:
    TaskStatus OnChildFinished(TaskStatus status) override;
};

// Runs its children in order until one succeeds (Success) or all fail (Failure).
class Selector : public ParentTask {
public:
    TaskStatus OnChildFinished(TaskStatus status) override;
};

// One child; Success and Failure swapped.
class Inverter : public ParentTask {
public:
    TaskStatus OnChildFinished(TaskStatus status) override;
};

}  // namespace platform::bt
