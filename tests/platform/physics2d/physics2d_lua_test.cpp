// Contact notifications of the physics scene reach the Lua tables of LuaBehaviours, in order.
#include "lua/lua_behaviour.h"
#include "lua/lua_host_fixture.h"
#include "platform/core/transform.h"
#include "platform/physics2d/box_collider2d.h"
#include "platform/physics2d/circle_collider2d.h"
#include "platform/physics2d/rigidbody2d.h"

using namespace luahost;

namespace {

// Each new() returns a separate table, but the handlers append to one global trace, so it shows
// the order across objects. A trigger argument carries sceneObject itself, while a collision
// argument has it under other.
const char* kRecorder = R"LUA(
local M = {}
function M.new()
    local t = {}
    for _, name in ipairs({"OnTriggerEnter2D", "OnTriggerExit2D", "OnCollisionEnter2D", "OnCollisionExit2D"}) do
        t[name] = function(self, arg)
            local other = arg.sceneObject or arg.other.sceneObject
            trace[#trace + 1] = self.sceneObject.name .. "." .. name .. "(" .. other.name .. ")"
        end
    end
    return t
end
return M
)LUA";

class Physics2DLuaTest : public LuaHostTest {};

TEST_F(Physics2DLuaTest, TriggerThenCollisionReachLuaInOrder) {
    Create({{"preload.lua", "trace = {}"}, {"recorder.lua", kRecorder}});
    world.SetVirtualStep(0.02);
    // Builds the object inactive, so that script name, body and collider are in place before the
    // loop below switches the objects on.
    const auto make = [&](const char* name, platform::Vector2 at, bool body) {
        platform::SceneObject* o = platform::SceneObject::CreateObject(name);
        o->SetActive(false);
        o->transform().SetPosition({at.x, at.y, 0});
        o->AddComponent<LuaBehaviour>()->fileName = "recorder";
        if (body) o->AddComponent<platform::Rigidbody2D>();
        return o;
    };
    platform::SceneObject* ground = make("ground", {0, 0}, false);
    ground->AddComponent<platform::BoxCollider2D>()->SetSize({10, 1});
    platform::SceneObject* zone = make("zone", {0, 3}, false);
    auto* z = zone->AddComponent<platform::BoxCollider2D>();
    z->SetSize({10, 1});
    z->SetIsTrigger(true);
    platform::SceneObject* ball = make("ball", {0, 5}, true);
    ball->AddComponent<platform::CircleCollider2D>()->SetRadius(0.25f);
    for (auto* o : {ground, zone, ball}) o->SetActive(true);
    // 150 frames of 0.02 s make 3 s, in which the ball falls from y = 5 through the zone at 2.5 to
    // 3.5 onto the ground's top at 0.5.
    world.RunFrames(150);
    for (const testsupport::LogLine& l : log.Lines())
        if (l.type != platform::LogType::Log) ADD_FAILURE() << l.message;
    // The recorder has no Stay handlers, so just Enter and Exit lines appear. In each pair the
    // object without a body is told first.
    EXPECT_EQ(Run("return table.concat(trace, ',')").front().AsString(),
              "zone.OnTriggerEnter2D(ball),ball.OnTriggerEnter2D(zone),zone.OnTriggerExit2D(ball),"
              "ball.OnTriggerExit2D(zone),ground.OnCollisionEnter2D(ball),ball.OnCollisionEnter2D(ground)");
}

}  // namespace
