#pragma once
// Variables shared by the tasks of one tree. A task field of type SharedVariable<T> holds its own value
// until it is bound by name to the tree's variable of that name; from then on every task bound to the
// name reads and writes the same value.
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

namespace platform::bt {

class SharedVariableBase {
public:
    virtual ~SharedVariableBase() = default;
    const std::string& name() const { return m_Name; }
    void SetName(std::string name) { m_Name = std::move(name); }
    virtual const std::type_info& valueType() const = 0;
    // A fresh variable of the same type holding a copy of this value (the tree's copy of a task field).
    virtual std::shared_ptr<SharedVariableBase> Clone() const = 0;
    // Shares the storage of `other` (same value type); false when the types differ.
    virtual bool BindTo(const SharedVariableBase& other) = 0;

private:
    std::string m_Name;
};

template <class T>
class SharedVariable final : public SharedVariableBase {
public:
    SharedVariable() : m_Value(std::make_shared<T>()) {}
    explicit SharedVariable(T value, std::string name = {}) : m_Value(std::make_shared<T>(std::move(value))) {
        SetName(std::move(name));
    }

    const T& Value() const { return *m_Value; }
    void SetValue(T value) { *m_Value = std::move(value); }
    // True when both read the same storage.
    bool SharesWith(const SharedVariable& o) const { return m_Value == o.m_Value; }

    const std::type_info& valueType() const override { return typeid(T); }
    std::shared_ptr<SharedVariableBase> Clone() const override {
        return std::make_shared<SharedVariable>(*m_Value, name());
    }
    bool BindTo(const SharedVariableBase& other) override {
        auto* same = dynamic_cast<const SharedVariable*>(&other);
        if (!same) return false;
        m_Value = same->m_Value;
        return true;
    }

private:
    std::shared_ptr<T> m_Value;
};

using SharedBool = SharedVariable<bool>;
using SharedInt = SharedVariable<int>;
using SharedFloat = SharedVariable<float>;
using SharedString = SharedVariable<std::string>;

}  // namespace platform::bt
