/*
 * Switches which slots split a skeleton's drawing and how the resulting parts are sorted.
 * SetActiveGroup looks a configuration up by name, marks the matching slots on the renderer that
 * Awake found, then creates the separator on first use or re-sorts and restarts the existing one.
 * An unknown or empty name turns the separator off, but keeps it for the next switch.
 */
#include "anim/spine_skeleton_separator_group.h"

#include "platform/core/scene_object.h"
#include "platform/reflect/type_builder.h"
#include "platform/skeleton/skeleton_render_separator.h"
#include "platform/skeleton/skeleton_renderer.h"

using namespace platform;

SpineSkeletonSeparatorGroup& SpineSkeletonSeparatorGroup::operator=(const SpineSkeletonSeparatorGroup& o) {
    Behaviour::operator=(o);
    infos = o.infos;
    return *this;
}

SkeletonRenderSeparator* SpineSkeletonSeparatorGroup::separator() const {
    return m_Separator.Get();
}

// Until this has run, or when the object has no skeleton renderer, SetActiveGroup returns false
// and changes nothing.
void SpineSkeletonSeparatorGroup::Awake() {
    m_Renderer = sceneObject().GetComponent<SkeletonRenderer>();
}

bool SpineSkeletonSeparatorGroup::SetActiveGroup(const std::string& name) {
    SkeletonRenderer* renderer = m_Renderer.Get();
    if (!renderer) return false;
    const GroupInfo* info = nullptr;
    // An empty name selects no group, even if an entry has an empty name. With duplicate names the
    // first entry wins.
    if (!name.empty())
        for (const auto& i : infos)
            if (i.name == name) {
                info = &i;
                break;
            }
    if (!info) {
        if (SkeletonRenderSeparator* sep = m_Separator.Get()) {
            sep->OnDisable();
            sep->SetEnabled(false);
        }
        return false;
    }
    const std::string& prefix = info->slotName;
    // rfind from position 0 is a prefix test: "arm" accepts "arm_left" but not "left_arm". An
    // empty prefix accepts every slot.
    renderer->SetSeparatorSlots([&](const std::string& n) { return n.rfind(prefix, 0) == 0; });
    if (SkeletonRenderSeparator* sep = m_Separator.Get()) {
        int order = info->orderBase;
        for (auto& p : sep->partsRenderers) {
            if (SkeletonPartsRenderer* pr = p.Get()) {
                pr->SetSortingLayerID(info->sortingLayerID);
                pr->SetSortingOrder(order);
            }
            // The order advances even where a part is gone, so each part's order depends on its
            // index alone: base 10 and increment 5 give index 2 the order 20.
            order += info->orderIncrement;
        }
        // The separator is taken through a full off and on cycle after the slots and orders are
        // set, even if it was already enabled.
        sep->OnDisable();
        sep->OnEnable();
        sep->SetEnabled(true);
    } else {
        m_Separator = SkeletonRenderSeparator::AddToSkeletonRenderer(
            *renderer, info->sortingLayerID, 0, info->orderIncrement, info->orderBase, true);
    }
    return true;
}

void RegisterSpineSkeletonSeparatorGroupTypes() {
    Register<SpineSkeletonSeparatorGroup::GroupInfo>("SpineSkeletonSeparatorGroup.GroupInfo")
        .Field("name", &SpineSkeletonSeparatorGroup::GroupInfo::name)
        .Field("slotName", &SpineSkeletonSeparatorGroup::GroupInfo::slotName)
        .Field("sortingLayerID", &SpineSkeletonSeparatorGroup::GroupInfo::sortingLayerID)
        .Field("orderBase", &SpineSkeletonSeparatorGroup::GroupInfo::orderBase)
        .Field("orderIncrement", &SpineSkeletonSeparatorGroup::GroupInfo::orderIncrement);
    Register<SpineSkeletonSeparatorGroup>("SpineSkeletonSeparatorGroup")
        .Base<Behaviour>()
        .Doc("Switches a skeleton between named separator configurations.")
        .Field("infos", &SpineSkeletonSeparatorGroup::infos)
        .Method("SetActiveGroup", &SpineSkeletonSeparatorGroup::SetActiveGroup, {"name"});
}
