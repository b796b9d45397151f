#pragma once
// A component that gives its scene object a Lua instance table, made by the module `fileName` (its "new"),
// and forwards the object's lifecycle, per-frame and contact callbacks to functions of that table, always
// with the table as first argument. Errors raised by those functions are not caught here: they reach the
// engine's callback dispatch, which logs them.
#include <string>
#include <vector>

#include "lua/lua_delegates.h"
#include "lua/lua_table_access.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

// One named engine object injected into the instance table.
struct LuaObject {
    std::string name;
    platform::Ref<platform::Object> value;
};

// A named sub-table of named objects.
struct LuaObjectTable {
    std::string name;
    std::vector<LuaObject> element;
};

// A named sequence of objects (keys 1, 2, 3, ...).
struct LuaObjectArray {
    std::string name;
    std::vector<platform::Ref<platform::Object>> element;
};

class LuaBehaviour : public platform::Behaviour {
public:
    // Initialization attempts made while an environment existed, less destroyed components that had a table.
    static inline int counter = 0;

    LuaBehaviour();
    ~LuaBehaviour() override;
    // Copies the authored fields only; a copy makes its own table.
    LuaBehaviour& operator=(const LuaBehaviour& o);

    std::string fileName;
    bool m_IsEnableUpdate = false;
    bool m_IsEnableFixUpdate = false;
    bool m_IsEnableLateUpdate = false;

private:
    // What the per-frame dispatch reads, kept on the cache lines of the flags.
    lua_access::SelfCall m_Updater;
    lua_access::SelfCall m_FixUpdater;
    lua_access::SelfCall m_LateUpdater;

public:
    std::vector<LuaObject> objects;
    std::vector<LuaObjectTable> tables;
    std::vector<LuaObjectArray> arrays;

    // The instance table; the first read initializes the component when that was not attempted yet.
    const LuaTableRef& L();
    // The table's field converted to T, or T's default when there is no table or no such field.
    template <class T>
    T GetValue(const std::string& name) const {
        if (!m_LuaTable) return T{};
        const platform::Value v = m_LuaTable->Get(name);
        if (v.IsNil()) return T{};
        return platform::FromValue<T>(v);
    }
    bool isInitialized() const { return m_IsInitialized; }

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnCollisionEnter(const platform::Collision& collision) override;
    void OnCollisionExit(const platform::Collision& collision) override;
    void OnCollisionEnter2D(const platform::Collision2D& collision) override;
    void OnCollisionExit2D(const platform::Collision2D& collision) override;
    void OnTriggerEnter(const platform::ColliderInfo& other) override;
    void OnTriggerExit(const platform::ColliderInfo& other) override;
    void OnTriggerEnter2D(const platform::ColliderInfo& other) override;
    void OnTriggerExit2D(const platform::ColliderInfo& other) override;

private:
    bool Initialize();
    void CallSelf(const char* name);
    void FindAndCall(lua_access::SelfCall& call, const char* name);
    template <class D, class A>
    void CallSelfWith(const char* name, const A& arg);

    LuaTableRef m_LuaTable;
    bool m_IsInitialized = false;
};
