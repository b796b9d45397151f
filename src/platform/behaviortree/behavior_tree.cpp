/*
 * Runs a tree of tasks, keeping its place between ticks in each task's running flag and each
 * parent's m_Current. EnableBehavior binds and awakens the tasks the first time a root is used,
 * and after that only marks the tree as running. Tick then walks from the root down the active
 * branch through Run, and fixed steps and shutdown follow the same branch. Stopping early goes
 * through EndRunning, so tasks under way still get their OnEnd.
 */
#include "platform/behaviortree/behavior_tree.h"

#include "platform/core/log.h"
#include "platform/reflect/type_builder.h"

namespace platform::bt {

BehaviorTree::BehaviorTree() = default;
BehaviorTree::~BehaviorTree() = default;

Task* BehaviorTree::SetRoot(std::unique_ptr<Task> root) {
    // The old tasks must get OnEnd before the assignment below destroys them. Tree variables
    // survive the change of root, so fields of the new tasks can bind to them by name.
    if (m_Running) DisableBehavior();
    m_Root = std::move(root);
    m_Awoken = false;
    m_ExecutionStatus = TaskStatus::Inactive;
    return m_Root.get();
}

void BehaviorTree::SetVariable(std::shared_ptr<SharedVariableBase> variable) {
    if (!variable) return;
    const std::string name = variable->name();
    // Tasks hold the storage they were bound to, so replacing a variable after binding does not
    // reach them. SetVariableValue writes into the existing variable when the type matches.
    m_Variables[name] = std::move(variable);
}

SharedVariableBase* BehaviorTree::GetVariable(const std::string& name) const {
    auto it = m_Variables.find(name);
    return it == m_Variables.end() ? nullptr : it->second.get();
}

void BehaviorTree::Adopt(Task& task) {
    task.m_Owner = this;
    for (SharedVariableBase* v : task.m_Variables) {
        // An unnamed variable stays private to its task.
        if (v->name().empty()) continue;
        auto it = m_Variables.find(v->name());
        if (it == m_Variables.end()) {
            // The first task naming a variable brings its value; later ones share it.
            auto copy = v->Clone();
            // Binding the field back to the copy makes both use one storage; without it the task
            // would go on writing to its own value.
            v->BindTo(*copy);
            m_Variables.emplace(v->name(), std::move(copy));
        } else if (!v->BindTo(*it->second)) {
            Log::Error("BehaviorTree: variable '" + v->name() + "' of '" + task.friendlyName +
                       "' has another type than the tree's");
        }
    }
    if (auto* parent = dynamic_cast<ParentTask*>(&task))
        for (const auto& child : parent->children()) Adopt(*child);
}

void BehaviorTree::AwakeTasks(Task& task) {
    task.OnAwake();
    if (auto* parent = dynamic_cast<ParentTask*>(&task))
        for (const auto& child : parent->children()) AwakeTasks(*child);
}

void BehaviorTree::EnableBehavior() {
    if (!m_Root || m_Running) return;
    if (!m_Awoken) {
        m_Awoken = true;
        // The whole tree is adopted before the first OnAwake, so a task can already use its owner
        // and shared variables there. OnStart waits for the first tick.
        Adopt(*m_Root);
        AwakeTasks(*m_Root);
    }
    m_Running = true;
}

void BehaviorTree::DisableBehavior() {
    if (!m_Running) return;
    // Cleared before the tasks end, so an OnEnd that calls DisableBehavior again returns at once.
    m_Running = false;
    if (m_Root) EndRunning(*m_Root);
}

// Advances one task and returns Running if it has to go on next tick. For a Sequence of three
// whose first two children succeed at once, m_Current goes 0, 1, 2 within one tick; if the third
// returns Running, the next tick resumes at index 2 without calling OnStart on the Sequence again.
TaskStatus BehaviorTree::Run(Task& task) {
    if (!task.m_Running) {
        task.m_Running = true;
        task.m_Status = TaskStatus::Running;
        task.OnStart();
    }
    TaskStatus result = TaskStatus::Running;
    if (auto* parent = dynamic_cast<ParentTask*>(&task)) {
        const auto& children = parent->children();
        // A parent without children succeeds whatever its kind, as OnChildFinished has no result
        // to judge.
        if (children.empty()) result = TaskStatus::Success;
        while (result == TaskStatus::Running && parent->m_Current < children.size()) {
            const TaskStatus child = Run(*children[parent->m_Current]);
            if (child == TaskStatus::Running) return TaskStatus::Running;
            result = parent->OnChildFinished(child);
        }
        if (result == TaskStatus::Running) return TaskStatus::Running;
    } else {
        result = task.OnUpdate();
        if (result == TaskStatus::Running) return TaskStatus::Running;
        // Inactive is no valid outcome of a finished run, so it counts as Failure.
        if (result == TaskStatus::Inactive) result = TaskStatus::Failure;
    }
    // Flag and status are set before OnEnd, which therefore sees the final result.
    task.m_Running = false;
    task.m_Status = result;
    task.OnEnd();
    return result;
}

void BehaviorTree::EndRunning(Task& task) {
    if (!task.m_Running) return;
    if (auto* parent = dynamic_cast<ParentTask*>(&task)) {
        // The child ends before its parent. If the child at m_Current has not started, the
        // recursive call returns without an OnEnd.
        if (parent->m_Current < parent->children().size()) EndRunning(*parent->children()[parent->m_Current]);
    }
    task.m_Running = false;
    task.m_Status = TaskStatus::Inactive;
    task.OnEnd();
}

void BehaviorTree::FixedStep(Task& task) {
    if (!task.m_Running) return;
    if (auto* parent = dynamic_cast<ParentTask*>(&task)) {
        // Parents only pass the step on; OnFixedUpdate is called on the running leaf.
        if (parent->m_Current < parent->children().size()) FixedStep(*parent->children()[parent->m_Current]);
    } else {
        task.OnFixedUpdate();
    }
}

TaskStatus BehaviorTree::Tick() {
    // A task that calls Tick on its own tree gets Running back instead of entering Run a second
    // time. A stopped tree reports the result of its last completed run.
    if (!m_Running || !m_Root || m_Ticking) return m_Running ? TaskStatus::Running : m_ExecutionStatus;
    m_Ticking = true;
    // The destructor clears the flag on every way out, including an exception from a task;
    // otherwise later ticks would be turned away.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_Ticking};
    const TaskStatus status = Run(*m_Root);
    if (status != TaskStatus::Running) {
        m_ExecutionStatus = status;
        // With restartWhenComplete the tree stays running while the root task does not, so the
        // next tick calls the root's OnStart again.
        if (!restartWhenComplete) m_Running = false;
    }
    return status;
}

void BehaviorTree::Start() {
    if (startWhenEnabled) EnableBehavior();
}

void BehaviorTree::Update() {
    Tick();
}

void BehaviorTree::FixedUpdate() {
    if (m_Running && m_Root) FixedStep(*m_Root);
}

void BehaviorTree::OnDisable() {
    DisableBehavior();
}

void BehaviorTree::OnDestroy() {
    DisableBehavior();
}

}  // namespace platform::bt

void RegisterBehaviorTreeTypes() {
    using namespace platform;
    using namespace platform::bt;
    // These numbers repeat the enum's values and have to change together with them.
    RegisterEnum<TaskStatus>("TaskStatus", {{"Inactive", 0}, {"Failure", 1}, {"Success", 2}, {"Running", 3}});
    Register<BehaviorTree>("BehaviorTree")
        .Base<Behaviour>()
        .Doc("A behaviour tree: root task, shared variables, one tick per frame.")
        .Field("startWhenEnabled", &BehaviorTree::startWhenEnabled)
        .Field("restartWhenComplete", &BehaviorTree::restartWhenComplete)
        .Property("isRunning", &BehaviorTree::isRunning)
        .Property("executionStatus", &BehaviorTree::executionStatus)
        .Method("EnableBehavior", &BehaviorTree::EnableBehavior)
        .Method("DisableBehavior", &BehaviorTree::DisableBehavior)
        .Method("Tick", &BehaviorTree::Tick)
        .Method("SetBoolVariable",
                [](BehaviorTree& t, const std::string& name, bool value) { t.SetVariableValue(name, value); },
                {"name", "value"})
        .Method("GetBoolVariable",
                [](const BehaviorTree& t, const std::string& name) {
                    // A missing variable and one of another type both read as false.
                    auto* v = dynamic_cast<SharedBool*>(t.GetVariable(name));
                    return v ? v->Value() : false;
                },
                {"name"});
}
