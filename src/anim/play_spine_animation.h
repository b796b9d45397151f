#pragma once
// Plays one configured animation once on the skeleton of its own object and hides the object when the
// pass is over (with `stopDisable`, the default, the object is also hidden until played).
#include <string>

#include "lua/lua_delegates.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

class PlaySpineAnimation : public platform::Behaviour {
public:
    PlaySpineAnimation() = default;
    PlaySpineAnimation& operator=(const PlaySpineAnimation& o);

    bool stopDisable = true;
    std::string animationName;

    void Play();
    // Kept for the scripts that call them; they do nothing.
    void Play(const std::string& name, bool isLoop, float scale, LuaDelegateVoid callback);
    void Play(platform::Object* data, const std::string& name, bool isLoop, float scale,
              LuaDelegateVoid callback);

    bool isPlaying() const { return _isPlaying; }
    void Awake() override;

private:
    void ApplyActivity();
    platform::Ref<platform::Component> _target;
    bool _isPlaying = false;
};
