/*
 * Binds a scene object to a Lua table and passes engine callbacks on to it. Initialize runs at
 * most once, from Awake or from the first L(), whichever comes first; it creates the table and
 * fills it with the engine objects and the authored entries. Lifecycle and contact callbacks look
 * their function up by name on each call, while the per-frame ones keep it once found. Without a
 * table the callbacks reach no Lua code, so a failed initialization leaves the component inert.
 * OnDestroy drops the cached calls and then the table.
 */
#include "lua/lua_behaviour.h"

#include <cctype>

#include "lua/lua_system.h"
#include "platform/core/component_factory.h"
#include "platform/core/log.h"
#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/core/string_util.h"
#include "platform/lua/lua_stack.h"
#include "platform/reflect/type_builder.h"
#include "shell/logger.h"

namespace {

using platform::Log;
using platform::Value;

using platform::IsBlank;

// Sets table[a][b]... for the dotted path "a.b"; every step but the last must already be a table.
bool SetInPath(const platform::LuaTable& table, std::string_view path, const Value& value) {
    // The stack holds the current table on top at the start of each round. For "a.b" the first
    // round replaces the root with root["a"], and the second stores the value under "b" in it.
    // Access is raw, so metamethods do not run and a step that is only inherited through a
    // metatable is not found.
    lua_State* L = table.state();
    if (!L) return false;
    // The returns below leave tables on the Lua stack and rely on this guard to restore its
    // height.
    platform::LuaStackGuard guard(L);
    table.Push(L);
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = path.find('.', start);
        // On the last step the length is npos, so substr takes the rest of the path.
        const std::string_view key = path.substr(start, dot == std::string_view::npos ? dot : dot - start);
        lua_pushlstring(L, key.data(), key.size());
        if (dot == std::string_view::npos) {
            platform::LuaPushValue(L, value);
            // Pops key and value; the table sits below both, hence index -3.
            lua_rawset(L, -3);
            return true;
        }
        // Replaces the key with the field's value; a missing step gives nil and fails the check
        // below.
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) return false;
        // Drops the parent table so that the child takes its place for the next round.
        lua_remove(L, -2);
        start = dot + 1;
    }
}

Value TableValue(const LuaTableRef& t) {
    return Value(std::static_pointer_cast<platform::ScriptRef>(t));
}

}  // namespace

LuaBehaviour::LuaBehaviour() = default;
LuaBehaviour::~LuaBehaviour() = default;

// m_LuaTable, m_IsInitialized and the cached per-frame calls are left as they are in the target,
// so a fresh copy still runs its own Initialize.
LuaBehaviour& LuaBehaviour::operator=(const LuaBehaviour& o) {
    platform::Behaviour::operator=(o);
    fileName = o.fileName;
    m_IsEnableUpdate = o.m_IsEnableUpdate;
    m_IsEnableFixUpdate = o.m_IsEnableFixUpdate;
    m_IsEnableLateUpdate = o.m_IsEnableLateUpdate;
    objects = o.objects;
    tables = o.tables;
    arrays = o.arrays;
    return *this;
}

// Can return null: after a failed attempt, or after OnDestroy, the flag stays set and no new table
// is made. BtLuaAction and BtLuaConditional may get here before Awake has run; Awake then skips
// Initialize and only calls "_Awake".
const LuaTableRef& LuaBehaviour::L() {
    if (!m_IsInitialized) Initialize();
    return m_LuaTable;
}

bool LuaBehaviour::Initialize() {
    // Set before the work, so a failure is not retried and an L() call made while the module
    // creates the table does not start a second initialization.
    m_IsInitialized = true;
    LuaSystem* system = LuaSystem::HasInstance() ? LuaSystem::instance() : nullptr;
    if (!system || !system->lua()) {
        SetEnabled(false);
        Log::Error(FormatComposite("LuaBehaviour::onInitialized lua env not found. object={0}",
                                   {sceneObject().name()}));
        return false;
    }
    ++counter;
    if (fileName.empty()) {
        Log::Error(FormatComposite("LuaBehaviour::onInitialized lua file name is empty. object={0}",
                                   {sceneObject().name()}));
        return false;
    }
    LuaTableRef table = system->CreateLuaBehaviour(fileName);
    if (!table) {
        Log::Error(
            FormatComposite("LuaBehaviour::onInitialized create lua table failed. lua={0}", {fileName}));
        return false;
    }
    // Stored before the fields are filled in, so L() already returns this table during the steps
    // below.
    m_LuaTable = table;
    platform::SceneObject& go = sceneObject();
    table->Set("sceneObject", Value(&go));
    table->Set("transform", Value(&go.transform()));
    table->Set("behaviour", Value(static_cast<platform::Object*>(this)));
    if (platform::RectTransform* rect = go.rectTransform()) table->Set("rectTransform", Value(rect));

    // The order objects, tables, arrays matters for dotted names, since SetInPath does not create
    // missing steps. An array "ui.list" can go into a table "ui" made by the second loop, but an
    // object "ui.button" needs a "ui" that the module itself has created. A bad entry is logged
    // and skipped without stopping the rest; of two entries with the same path the later one wins.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const LuaObject& entry = objects[i];
        if (entry.name.empty() || IsBlank(entry.name)) {
            Log::Error(FormatComposite(
                "LuaBehaviour::onInitialized push lua object name is empty. lua={0}, index={1}",
                {fileName, i}));
            continue;
        }
        platform::Object* value = entry.value.Get();
        if (!value) {
            Log::Error(
                FormatComposite("LuaBehaviour::onInitialized push table lua object value is empty. lua={0}, "
                                "object={1}, name={2}",
                                {fileName, go.name(), entry.name}));
            continue;
        }
        if (!SetInPath(*table, entry.name, Value(value)))
            Log::Error(FormatComposite("LuaBehaviour::onInitialized cannot set {0}. lua={1}",
                                       {entry.name, fileName}));
    }
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const LuaObjectTable& entry = tables[i];
        if (entry.name.empty()) {
            Log::Error(FormatComposite(
                "LuaBehaviour::onInitialized push table object name is empty. lua={0}, index={1}",
                {fileName, i}));
            continue;
        }
        // Filled first and attached afterwards. Elements that are skipped leave the sub-table
        // smaller, but it is still attached, even when empty.
        LuaTableRef sub = system->lua()->NewTable();
        if (!sub) continue;
        for (const LuaObject& element : entry.element) {
            if (element.name.empty()) {
                Log::Error(FormatComposite(
                    "LuaBehaviour::onInitialized push table lua object name is empty. lua={0}", {fileName}));
                continue;
            }
            platform::Object* value = element.value.Get();
            if (!value) {
                Log::Error(FormatComposite(
                    "LuaBehaviour::onInitialized push table lua object value is empty. lua={0}", {fileName}));
                continue;
            }
            sub->Set(element.name, Value(value));
        }
        if (!SetInPath(*table, entry.name, TableValue(sub)))
            Log::Error(FormatComposite("LuaBehaviour::onInitialized cannot set {0}. lua={1}",
                                       {entry.name, fileName}));
    }
    for (std::size_t i = 0; i < arrays.size(); ++i) {
        const LuaObjectArray& entry = arrays[i];
        if (entry.name.empty()) {
            Log::Error(FormatComposite(
                "LuaBehaviour::onInitialized push array object name is empty. lua={0}, index={1}",
                {fileName, i}));
            continue;
        }
        LuaTableRef seq = system->lua()->NewTable();
        if (!seq) continue;
        // Lua sequences start at 1, so element k goes to key k + 1. An empty element is passed
        // over without a log and keeps its position free: A, empty, C gives keys 1 and 3, and
        // Lua's # operator is then not a reliable count.
        for (std::size_t k = 0; k < entry.element.size(); ++k)
            if (platform::Object* value = entry.element[k].Get())
                seq->Set(static_cast<lua_Integer>(k + 1), Value(value));
        if (!SetInPath(*table, entry.name, TableValue(seq)))
            Log::Error(FormatComposite("LuaBehaviour::onInitialized cannot set {0}. lua={1}",
                                       {entry.name, fileName}));
    }
    // True means that the table exists; skipped entries do not change the result.
    return true;
}

// The lookup is repeated on each call, so a function replaced in the table takes effect at the
// next callback. A missing table or function is not an error.
void LuaBehaviour::CallSelf(const char* name) {
    if (!m_LuaTable) return;
    const auto fn = lua_access::GetFunction<LuaDelegateCallSelf>(m_LuaTable, name);
    if (fn) fn(m_LuaTable);
}

// D is the delegate type whose signature takes the table and then an A; it is named explicitly by
// the caller, while A is deduced.
template <class D, class A>
void LuaBehaviour::CallSelfWith(const char* name, const A& arg) {
    if (!m_LuaTable) return;
    const auto fn = lua_access::GetFunction<D>(m_LuaTable, name);
    if (fn) fn(m_LuaTable, arg);
}

// A component disabled at this point neither initializes here nor calls "_Awake"; L() can still
// create its table later.
void LuaBehaviour::Awake() {
    if (!enabled()) return;
    if (!m_IsInitialized) Initialize();
    CallSelf("_Awake");
}

void LuaBehaviour::Start() {
    CallSelf("_Start");
}

void LuaBehaviour::OnEnable() {
    CallSelf("_OnEnable");
}

// Routines are stopped first, so they are already gone when "_OnDisable" runs.
void LuaBehaviour::OnDisable() {
    StopAllRoutines();
    CallSelf("_OnDisable");
}

// The cached calls were built from the table and go first. The table itself stays valid through
// "_OnDestroy", and Release then clears the member, after which the other callbacks find no table
// and do nothing.
void LuaBehaviour::OnDestroy() {
    if (!m_LuaTable) return;
    m_Updater.Reset();
    m_FixUpdater.Reset();
    m_LateUpdater.Reset();
    // The table is released however "_OnDestroy" ends; its error still reaches the engine's dispatch.
    struct Release {
        LuaTableRef& table;
        ~Release() {
            // Reached only by components that had a table, because of the early return above.
            --counter;
            table.reset();
        }
    } release{m_LuaTable};
    CallSelf("_OnDestroy");
}

// Per-frame functions are looked up until found, then called through the cached fast path.
void LuaBehaviour::FindAndCall(lua_access::SelfCall& call, const char* name) {
    // Needs a table, which the callers check. SelfCall gets the function and not its name, so once
    // it is found, assigning a new function to that field goes unnoticed. When none is found, call
    // stays empty and the lookup repeats on the next frame.
    call = lua_access::SelfCall(lua_access::GetFunction<LuaDelegateCallSelf>(m_LuaTable, name), m_LuaTable);
    if (call) call();
}

// The flag is read on every frame, so it can be switched at run time; switching it off keeps the
// cached call for later. The other two per-frame callbacks work the same way.
void LuaBehaviour::Update() {
    if (!m_IsEnableUpdate) return;
    if (m_Updater)
        m_Updater();
    else if (m_LuaTable)
        FindAndCall(m_Updater, "Update");
}

void LuaBehaviour::FixedUpdate() {
    if (!m_IsEnableFixUpdate) return;
    if (m_FixUpdater)
        m_FixUpdater();
    else if (m_LuaTable)
        FindAndCall(m_FixUpdater, "FixedUpdate");
}

void LuaBehaviour::LateUpdate() {
    if (!m_IsEnableLateUpdate) return;
    if (m_LateUpdater)
        m_LateUpdater();
    else if (m_LuaTable)
        FindAndCall(m_LateUpdater, "LateUpdate");
}

// The contact callbacks do not depend on the per-frame flags; they need only a table with a
// function of that name.
void LuaBehaviour::OnCollisionEnter(const platform::Collision& c) {
    CallSelfWith<LuaDelegateCallSelfCollision>("OnCollisionEnter", c);
}
void LuaBehaviour::OnCollisionExit(const platform::Collision& c) {
    CallSelfWith<LuaDelegateCallSelfCollision>("OnCollisionExit", c);
}
void LuaBehaviour::OnCollisionEnter2D(const platform::Collision2D& c) {
    CallSelfWith<LuaDelegateCallSelfCollision2D>("OnCollisionEnter2D", c);
}
void LuaBehaviour::OnCollisionExit2D(const platform::Collision2D& c) {
    CallSelfWith<LuaDelegateCallSelfCollision2D>("OnCollisionExit2D", c);
}
void LuaBehaviour::OnTriggerEnter(const platform::ColliderInfo& other) {
    CallSelfWith<LuaDelegateCallSelfCollider>("OnTriggerEnter", other);
}
void LuaBehaviour::OnTriggerExit(const platform::ColliderInfo& other) {
    CallSelfWith<LuaDelegateCallSelfCollider>("OnTriggerExit", other);
}
// Both trigger kinds carry a ColliderInfo, yet the 2D pair goes through its own delegate type.
void LuaBehaviour::OnTriggerEnter2D(const platform::ColliderInfo& other) {
    CallSelfWith<LuaDelegateCallSelfCollider2D>("OnTriggerEnter2D", other);
}
void LuaBehaviour::OnTriggerExit2D(const platform::ColliderInfo& other) {
    CallSelfWith<LuaDelegateCallSelfCollider2D>("OnTriggerExit2D", other);
}

void RegisterLuaBehaviourTypes() {
    using namespace platform;
    Register<LuaObject>("LuaObject").Field("name", &LuaObject::name).Field("value", &LuaObject::value);
    Register<LuaObjectTable>("LuaObjectTable")
        .Field("name", &LuaObjectTable::name)
        .Field("element", &LuaObjectTable::element);
    Register<LuaObjectArray>("LuaObjectArray")
        .Field("name", &LuaObjectArray::name)
        .Field("element", &LuaObjectArray::element);
    // Reading "L" from a script can initialize the component, whereas "GetValue" only looks at an
    // existing table and gives an empty Value when there is none.
    Register<LuaBehaviour>("LuaBehaviour")
        .Base<Behaviour>()
        .Doc("Binds its scene object to a Lua instance table made by the module fileName.")
        .StaticField("counter", &LuaBehaviour::counter)
        .Field("fileName", &LuaBehaviour::fileName)
        .Field("m_IsEnableUpdate", &LuaBehaviour::m_IsEnableUpdate)
        .Field("m_IsEnableFixUpdate", &LuaBehaviour::m_IsEnableFixUpdate)
        .Field("m_IsEnableLateUpdate", &LuaBehaviour::m_IsEnableLateUpdate)
        .Field("objects", &LuaBehaviour::objects)
        .Field("tables", &LuaBehaviour::tables)
        .Field("arrays", &LuaBehaviour::arrays)
        .Property("L", [](LuaBehaviour& b) { return b.L(); })
        .Method("GetValue",
                [](const LuaBehaviour& b, const std::string& name) { return b.GetValue<Value>(name); },
                {"name"});
    // The entries hold their objects inside value types, where the registry's field-wise copier does not
    // look: a copy made by Instantiate points them at the copied objects here.
    ComponentFactory::SetCopier(typeid(LuaBehaviour),
                                [](const Component& s, Component& t, const CloneMap& map) {
                                    auto& target = static_cast<LuaBehaviour&>(t);
                                    // Has to come before the remapping: it fills the three lists
                                    // with the source's references, which the loops then rewrite
                                    // in place.
                                    target = static_cast<const LuaBehaviour&>(s);
                                    for (LuaObject& entry : target.objects)
                                        entry.value = map.Remap(entry.value);
                                    // Tables need one loop more than objects, since their
                                    // references sit in the nested element lists.
                                    for (LuaObjectTable& table : target.tables)
                                        for (LuaObject& entry : table.element)
                                            entry.value = map.Remap(entry.value);
                                    for (LuaObjectArray& array : target.arrays)
                                        for (Ref<Object>& element : array.element)
                                            element = map.Remap(element);
                                });
}
