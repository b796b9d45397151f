/*
 * Creates children below a transform and clears them again, leaving the object work to
 * SceneObjectExtention and converting between transforms and scene objects on the way in and out.
 * The rect variants go through the plain ones and then look up the rect transform of the new
 * object. No state is kept between calls, and the block at the end makes the same functions
 * available through reflection.
 */
#include "ui/transform_extention.h"

#include <vector>

#include "platform/core/rect_transform.h"
#include "platform/core/scene_object.h"
#include "platform/reflect/type_builder.h"
#include "ui/scene_object_extention.h"

using platform::RectTransform;
using platform::SceneObject;
using platform::Transform;

// A null parent is passed on as a null scene object instead of being dereferenced, and a null
// result comes back as null.
Transform* TransformExtention::AddChild(Transform* parent, int layer) {
    SceneObject* c = SceneObjectExtention::AddChild(parent ? &parent->sceneObject() : nullptr, layer);
    return c ? &c->transform() : nullptr;
}

Transform* TransformExtention::AddChild(Transform* parent, SceneObject* templ, int layer) {
    SceneObject* c = SceneObjectExtention::AddChild(parent ? &parent->sceneObject() : nullptr, templ, layer);
    return c ? &c->transform() : nullptr;
}

RectTransform* TransformExtention::AddRectChild(RectTransform* parent, int layer) {
    // A rect transform parent makes a rect transform child.
    Transform* t = AddChild(parent, layer);
    // Nothing is added to the child here, so one without a rect transform gives null.
    return t ? t->sceneObject().rectTransform() : nullptr;
}

RectTransform* TransformExtention::AddRectChild(RectTransform* parent, SceneObject* templ, int layer) {
    Transform* t = AddChild(parent, templ, layer);
    if (!t) return nullptr;
    // A template may carry only a plain transform, so the missing component is added to the new
    // child and then read back from its object.
    if (!t->sceneObject().rectTransform()) t->sceneObject().AddComponent<RectTransform>();
    return t->sceneObject().rectTransform();
}

void TransformExtention::DestroyAllChild(Transform* self) {
    if (!self) return;
    // The list is copied first, so that the loop does not walk the parent's own list while
    // children are being destroyed.
    std::vector<Transform*> children = self->children();
    for (Transform* c : children) platform::Object::DestroyImmediate(&c->sceneObject());
}

// Overload picks each function by its signature, because the bare name fits two of them. The layer
// default of -1 repeats the one in the header, so the two have to change together.
GS_REGISTRATION {
    using namespace platform;
    Register<TransformExtention>("TransformExtention")
        .Static()
        .Doc("Extension operations on transforms.")
        .StaticMethod("AddChild", Overload<Transform*(Transform*, int)>(&TransformExtention::AddChild),
                      {"parent", {"layer", -1}})
        .StaticMethod("AddChild",
                      Overload<Transform*(Transform*, SceneObject*, int)>(&TransformExtention::AddChild),
                      {"parent", "template", {"layer", -1}})
        .StaticMethod("AddRectChild",
                      Overload<RectTransform*(RectTransform*, int)>(&TransformExtention::AddRectChild),
                      {"parent", {"layer", -1}})
        .StaticMethod(
            "AddRectChild",
            Overload<RectTransform*(RectTransform*, SceneObject*, int)>(&TransformExtention::AddRectChild),
            {"parent", "template", {"layer", -1}})
        .StaticMethod("DestroyAllChild", &TransformExtention::DestroyAllChild, {"self"});
}
