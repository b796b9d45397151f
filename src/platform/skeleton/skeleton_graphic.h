#pragma once
// The UI skeleton graphic: a skeleton drawn in a canvas, playing its starting animation from creation.
#include <memory>
#include <string>

#include "platform/core/ref.h"
#include "platform/skeleton/animation_state_component.h"
#include "platform/skeleton/skeleton_instance.h"
#include "platform/ui/graphic.h"

namespace platform {

class SkeletonDataAsset;
class UiMesh;

class SkeletonGraphic : public Graphic, public IAnimationStateComponent {
public:
    SkeletonGraphic() = default;
    SkeletonGraphic& operator=(const SkeletonGraphic& o);

    Ref<SkeletonDataAsset> skeletonDataAsset;
    std::string initialSkinName;
    std::string startingAnimation;
    bool startingLoop = true;
    float timeScale = 1.0f;

    void Initialize(bool overwrite);
    bool valid() const { return m_Instance.valid(); }
    void SetSkeletonData(std::shared_ptr<const SkeletonData> data);

    AnimationState* animationState() override;
    Skeleton* skeleton() override;

    void Update(float delta);
    void Update() override;
    void LateUpdate() override;
    void Awake() override;

    int partCount() const { return m_Instance.partCount(); }
    // The canvas's mesh of this graphic: the whole skeleton tinted by `tint` (colour and group alpha),
    // in the element's local units, drawn from the atlas page.
    void BuildUiMesh(const Color& tint, UiMesh& mesh);
    const SkeletonMeshPart& part(int i) { return m_Instance.parts()[i]; }

private:
    SkeletonInstance m_Instance;
    std::shared_ptr<const SkeletonData> m_DirectData;
};

}  // namespace platform
