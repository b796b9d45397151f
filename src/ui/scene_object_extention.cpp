/*
 * Finds, creates and relayers scene objects. IsNull guards the object given to FindChild and
 * SetLayer and the template given to AddChild. Both ways of adding a child pass it through
 * ApplyLayer, and the template form falls back to the empty form when there is no template to
 * copy.
 */
#include "ui/scene_object_extention.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/reflect/type_builder.h"

bool SceneObjectExtention::IsNull(platform::Object* o) {
    return !o || o->IsDestroyed();
}

platform::SceneObject* SceneObjectExtention::FindChild(platform::SceneObject* obj, const std::string& name) {
    if (IsNull(obj)) return nullptr;
    platform::Transform* t = obj->transform().Find(name);
    return t ? &t->sceneObject() : nullptr;
}

platform::Component* SceneObjectExtention::FindChild(platform::SceneObject* obj, const std::string& name,
                                                     const std::string& type) {
    platform::SceneObject* child = FindChild(obj, name);
    platform::Component* c = child && !type.empty() ? child->GetComponent(type) : nullptr;
    // A missing child, or a registered type that the child lacks, returns null silently; only an
    // empty or unregistered type on an existing child is logged.
    if (!c && child && (type.empty() || !platform::TypeRegistry::Instance().Find(type)))
        platform::Log::Error("FindChild<" + type + "> " + obj->name() + "/" + name + " type is invalid!");
    return c;
}

void SceneObjectExtention::ApplyLayer(platform::SceneObject& child, const platform::SceneObject* parent,
                                      int layer) {
    // With -1 and no parent the child keeps the layer it already has.
    if (layer == -1) {
        if (parent) child.SetLayer(parent->layer());
    } else if (layer >= 0 && layer <= 31) {
        child.SetLayer(layer);
    }
}

platform::SceneObject* SceneObjectExtention::AddChild(platform::SceneObject* parent, int layer) {
    // Follows the parent's kind of transform, so a child made under a rect transform is requested
    // with one too.
    const bool rect = parent && parent->rectTransform();
    platform::SceneObject* child =
        platform::SceneObject::CreateObject("GameObject", parent ? &parent->transform() : nullptr, rect);
    if (parent) {
        child->transform().SetLocalPosition({0, 0, 0});
        child->transform().SetLocalRotation(platform::Quaternion::identity());
        child->transform().SetLocalScale({1, 1, 1});
    }
    ApplyLayer(*child, parent, layer);
    return child;
}

platform::SceneObject* SceneObjectExtention::AddChild(platform::SceneObject* parent,
                                                      platform::SceneObject* templ, int layer) {
    // A null or destroyed template still yields a child, only an empty one.
    if (IsNull(templ)) return AddChild(parent, layer);
    platform::SceneObject* child =
        platform::Object::Instantiate(*templ, parent ? &parent->transform() : nullptr, false);
    if (!child) return nullptr;
    // Replaces whatever name Instantiate gave the copy, so lookups by the template's name find it.
    child->SetName(templ->name());
    ApplyLayer(*child, parent, layer);
    // The template's own offset, rotation and scale are discarded, with or without a parent.
    child->transform().SetLocalPosition({0, 0, 0});
    child->transform().SetLocalRotation(platform::Quaternion::identity());
    child->transform().SetLocalScale({1, 1, 1});
    // Comes last, so a copy of an inactive template is switched on with its layer and transform
    // already in place.
    child->SetActive(true);
    return child;
}

// The walk goes down the tree whatever isWithChild says. False skips each child whose own flag is
// off, along with everything below it; true reaches those as well. The object passed in gets the
// layer even when it is inactive itself.
void SceneObjectExtention::SetLayer(platform::SceneObject* obj, int layer, bool isWithChild) {
    if (IsNull(obj)) return;
    obj->SetLayer(layer);
    for (platform::Transform* c : obj->transform().children()) {
        if (!isWithChild && !c->sceneObject().activeSelf()) continue;
        SetLayer(&c->sceneObject(), layer, isWithChild);
    }
}

// The (parent, undo, layer) form exists only as a lambda here: it drops the flag and calls the
// form that adds an empty child.
GS_REGISTRATION {
    using namespace platform;
    Register<SceneObjectExtention>("SceneObjectExtention")
        .Static()
        .Doc("Extension operations on scene objects.")
        .StaticMethod("IsNull", &SceneObjectExtention::IsNull, {"o"})
        .StaticMethod(
            "FindChild",
            Overload<SceneObject*(SceneObject*, const std::string&)>(&SceneObjectExtention::FindChild),
            {"obj", "name"})
        .StaticMethod("FindChild",
                      Overload<Component*(SceneObject*, const std::string&, const std::string&)>(
                          &SceneObjectExtention::FindChild),
                      {"obj", "name", "type"})
        .StaticMethod("AddChild", Overload<SceneObject*(SceneObject*, int)>(&SceneObjectExtention::AddChild),
                      {"parent", {"layer", -1}})
        .StaticMethod(
            "AddChild",
            [](SceneObject* p, bool, int layer) { return SceneObjectExtention::AddChild(p, layer); },
            {"parent", "undo", {"layer", -1}})
        .StaticMethod(
            "AddChild",
            Overload<SceneObject*(SceneObject*, SceneObject*, int)>(&SceneObjectExtention::AddChild),
            {"parent", "template", {"layer", -1}})
        .StaticMethod("SetLayer", &SceneObjectExtention::SetLayer, {"obj", "layer", {"isWithChild", false}});
}
