/*
 * Answers a component's transform, name and tag from its scene object; name and SetName fall back
 * to the component's own while it is unattached, whereas transform and tag need an owner.
 */
#include "platform/core/component.h"

#include "platform/core/transform.h"

namespace platform {

Transform& Component::transform() const {
    return m_SceneObject->transform();
}
const std::string& Component::name() const {
    return m_SceneObject ? m_SceneObject->name() : Object::name();
}
void Component::SetName(std::string name) {
    if (m_SceneObject)
        m_SceneObject->SetName(std::move(name));
    else
        Object::SetName(std::move(name));
}
const std::string& Component::tag() const {
    return m_SceneObject->tag();
}

}  // namespace platform
