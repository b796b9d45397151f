/*
 * Keeps one process-wide table of component types, reachable by type or by name, with the
 * functions that create and copy each. Registration fills or replaces entries under one mutex,
 * while lookups hand out plain pointers that Create and NameOf go on using after the lock is
 * released. Entries are not erased from the type map, which keeps those pointers valid.
 */
#include "platform/core/component_factory.h"

#include <mutex>

#include "platform/core/component.h"
#include "platform/core/log.h"

namespace platform {
namespace {

struct Registry {
    std::mutex mutex;
    // Owns the entries; unique_ptr keeps their addresses fixed when the map rehashes, which byName
    // relies on.
    std::unordered_map<std::type_index, std::unique_ptr<ComponentFactory::Entry>> byType;
    std::unordered_map<std::string, ComponentFactory::Entry*> byName;
};

Registry& Reg() {
    static Registry r;
    return r;
}

ComponentFactory::Entry& EntryFor(Registry& r, std::type_index type) {
    auto& slot = r.byType[type];
    if (!slot) {
        slot = std::make_unique<ComponentFactory::Entry>();
        slot->type = type;
    }
    return *slot;
}

}  // namespace

void ComponentFactory::Register(const std::string& name, std::type_index type, CreateFn create, CopyFn copy) {
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    Entry& e = EntryFor(r, type);
    if (!e.name.empty() && e.name != name) r.byName.erase(e.name);
    auto clash = r.byName.find(name);
    // The type that loses the name stays known by type. Its name is cleared so that registering it
    // again under another name does not erase the new holder's byName entry.
    if (clash != r.byName.end() && clash->second != &e) clash->second->name.clear();
    e.name = name;
    if (create) e.create = std::move(create);
    if (copy) e.copy = std::move(copy);
    r.byName[name] = &e;
}

void ComponentFactory::SetCopier(std::type_index type, CopyFn copy) {
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    EntryFor(r, type).copy = std::move(copy);
}

const ComponentFactory::Entry* ComponentFactory::Find(const std::string& name) {
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

const ComponentFactory::Entry* ComponentFactory::Find(std::type_index type) {
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second.get();
}

std::unique_ptr<Component> ComponentFactory::Create(const std::string& name) {
    const Entry* e = Find(name);
    if (!e || !e->create) return nullptr;
    // Runs after Find has released the mutex, so a constructor that uses the factory does not
    // deadlock.
    return e->create();
}

std::string ComponentFactory::NameOf(const Component& component) {
    const Entry* e = Find(std::type_index(typeid(component)));
    return e ? e->name : std::string();
}

void ComponentFactory::EnsureTypeSlow(std::type_index type, CreateFn create, CopyFn copy) {
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    Entry& e = EntryFor(r, type);
    // Only gaps are filled, so functions given through Register or SetCopier win whichever call
    // came first.
    if (!e.create) e.create = std::move(create);
    if (!e.copy) e.copy = std::move(copy);
}

}  // namespace platform
