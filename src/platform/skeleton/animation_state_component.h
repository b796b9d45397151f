#pragma once
// What both skeleton components (world-space and UI) offer the shell: the animation state and the skeleton
// it poses. Null until the component has skeleton data.
namespace platform {

class AnimationState;
class Skeleton;
class SkeletonDataAsset;

class IAnimationStateComponent {
public:
    virtual ~IAnimationStateComponent() = default;
    virtual AnimationState* animationState() = 0;
    virtual Skeleton* skeleton() = 0;
};

}  // namespace platform
