#pragma once
// A behaviour tree on a scene object: the root task, the tree's shared variables, and the ticking.
//
// The tree starts when the component starts (or with EnableBehavior). Each Update ticks it once: running
// tasks along the active branch get OnUpdate; a finished child hands its status to its parent, which picks
// the next child within the same tick. When the root finishes the tree stops, or starts again on the next
// tick with restartWhenComplete.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/behaviortree/task.h"
#include "platform/core/behaviour.h"

namespace platform::bt {

class BehaviorTree : public Behaviour {
public:
    BehaviorTree();
    ~BehaviorTree() override;

    bool startWhenEnabled = true;
    bool restartWhenComplete = false;

    // Installs the root (the tree must not be running).
    Task* SetRoot(std::unique_ptr<Task> root);
    template <class T, class... A>
    T* SetRoot(A&&... args) {
        return static_cast<T*>(SetRoot(std::make_unique<T>(std::forward<A>(args)...)));
    }
    Task* root() const { return m_Root.get(); }

    // Tree variables by name. Tasks' shared-variable fields with the same name are bound to them when the
    // tree starts; a field whose name the tree does not know becomes a tree variable with its own value.
    void SetVariable(std::shared_ptr<SharedVariableBase> variable);
    SharedVariableBase* GetVariable(const std::string& name) const;
    template <class T>
    void SetVariableValue(const std::string& name, T value) {
        if (auto* v = dynamic_cast<SharedVariable<T>*>(GetVariable(name))) {
            v->SetValue(std::move(value));
        } else {
            SetVariable(std::make_shared<SharedVariable<T>>(std::move(value), name));
        }
    }

    // Initializes the tasks (once) and starts a run.
    void EnableBehavior();
    // Ends the running tasks (OnEnd, deepest first) and stops.
    void DisableBehavior();
    // One tick; returns the root's status after it (Running while the tree runs).
    TaskStatus Tick();
    bool isRunning() const { return m_Running; }
    // The root's status after its last run (Inactive before).
    TaskStatus executionStatus() const { return m_ExecutionStatus; }

protected:
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Adopt(Task& task);
    void AwakeTasks(Task& task);
    TaskStatus Run(Task& task);
    void EndRunning(Task& task);
    void FixedStep(Task& task);

    std::unique_ptr<Task> m_Root;
    std::map<std::string, std::shared_ptr<SharedVariableBase>, std::less<>> m_Variables;
    bool m_Awoken = false;
    bool m_Running = false;
    bool m_Ticking = false;
    TaskStatus m_ExecutionStatus = TaskStatus::Inactive;
};

}  // namespace platform::bt
