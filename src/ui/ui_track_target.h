#pragma once
// An edge-of-screen pointer to a target outside the free area around the tracked object: placed on an
// ellipse in the target's direction, optionally rotated towards it and showing the distance.
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"

namespace platform {
class Image;
class Text;
class Transform;
}  // namespace platform

class UITrackTarget : public platform::Behaviour {
public:
    platform::Ref<platform::Transform> target;
    platform::Ref<platform::Transform> track;
    platform::Ref<platform::Image> icon;
    platform::Ref<platform::Transform> rotateParent;
    platform::Ref<platform::SceneObject> enableObj;
    platform::Ref<platform::Text> txtDistance;
    std::string distanceUnit;
    float DepthRatio = 1.0f;
    float uiWidth = 500.0f;
    float uiHeight = 300.0f;
    float cameraWidth = 0.0f;
    float cameraHeight = 0.0f;
    platform::Vector3 _lastDir;
    float cameraWidthRatio = 0.6f;
    float cameraHeightRatio = 0.8f;
    platform::Vector2 notTrackArea;

    UITrackTarget& operator=(const UITrackTarget& o);

    void OnInit(platform::Transform* target, platform::Transform* track, const std::string& iconPath);
    void OnInit(platform::Transform* target, platform::Transform* track, const std::string& iconPath,
                const platform::Vector2& notTrackArea);
    void Clear();
    platform::Vector2 GetEllipseLineIntersection(const platform::Vector3& dir) const;

protected:
    void Start() override;
    void LateUpdate() override;
};
