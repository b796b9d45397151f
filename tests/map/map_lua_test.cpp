// The map's script face: a MapLayout driven from Lua, both searches, and the stepwise search run on
// CSCoroutine with its Lua callback; the fish's and home character's members.
#include "lua/lua_host_fixture.h"
#include "map/character_controller2d.h"
#include "map/fish_ailerp.h"
#include "map/global_ui_click.h"
#include "map/home_role_ailerp.h"
#include "map/map_flag_tile.h"
#include "map/map_layout.h"
#include "map/map_module.h"
#include "platform/core/transform.h"
#include "platform/pathfinding/pathfinding_service.h"
#include "platform/pathfinding/seeker.h"
#include "platform/tilemap/grid.h"
#include "platform/tilemap/tile.h"
#include "platform/tilemap/tilemap.h"
#include "support/registration.h"

// The script face of what this program tests, registered before its first test.
const auto* const kTypes =
    ::testing::AddGlobalTestEnvironment(new testsupport::Registration(&RegisterMapModule));

using namespace luahost;

namespace {

// Adds the map's types to the Lua host fixture. Each test calls Create first to start the Lua
// system, then puts its objects into Lua globals and runs scripts against them.
class MapLuaTest : public LuaHostTest {
protected:
    // A member initialiser runs after the base fixture is built and before the test body, so the
    // types are known before Create. A fixture is made for each test, so RegisterMapModule has to
    // bear being called repeatedly.
    bool mapRegistered = (RegisterMapModule(), true);
};

// Column 2 is blocked in rows 0 to 2, which leaves row 3 as the one way across. Both searches run
// on this same map.
TEST_F(MapLuaTest, ScriptsMarkBlocksAndFindPaths) {
    Create({{"preload.lua", "trace = {}"}});
    platform::SceneObject* o = platform::SceneObject::CreateObject("map");
    o->AddComponent<platform::Grid>();
    auto* m = o->AddComponent<MapLayout>();
    m->region = {0, 0, 6, 4};
    // Setup is called by hand because the script reads the width and writes cells straight away,
    // with no frame run in between.
    m->Setup();
    LuaSystem::instance()->lua()->SetGlobal("map", static_cast<platform::Object*>(m));
    const auto r = Run(R"(
        assert(map.MAP_FLAG_USED == 1 and map.MAP_FLAG_PATH == 2 and map.MAP_FLAG_FIND == 3)
        assert(map.width == 6 and map.height == 4)
        assert(map:SetBlockValue(2, 0, 1, 3, map.MAP_FLAG_USED))
        assert(not map:SetBlockValue(5, 3, 2, 1, 1), "reaches past the edge")
        assert(not map:IsValid(6, 0) and map:GetValue(6, 0) == 0)
        assert(map:Canuse(2, 0, 1, 1, 1) and not map:Canuse(2, 0, 1, 1))
        local p = map:FindPathing(CS.Vector3Int(0, 0, 0), CS.Vector3Int(5, 0, 0))
        local cells = {}
        for i = 1, #p do cells[#cells + 1] = p[i].x .. ":" .. p[i].y end
        local w = map:GetWorldPosition(1, 2)
        local c = map:GetCellPosition(w)
        return table.concat(cells, " "), w.x, w.y, c.x, c.y, CS.MapLayout.FLAG.LOCK, CS.MapLayout.FLAG_MASK.LOCK_MASK
    )");
    ASSERT_EQ(r.size(), 7u);
    // Five steps across, three up to the gap and three down again make 11 steps, so 12 cells.
    // Other paths are just as short; this text also pins which of them the search picks.
    EXPECT_EQ(r[0].AsString(), "0:0 1:0 1:1 1:2 1:3 2:3 3:3 3:2 3:1 4:1 5:1 5:0");
    // The middle of cell (1, 2) on a grid with cells of size 1 at the origin; the script turns it
    // back into a cell, which must give 1 and 2 again.
    EXPECT_FLOAT_EQ(static_cast<float>(r[1].AsFloat()), 1.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(r[2].AsFloat()), 2.5f);
    EXPECT_EQ(r[3].AsInt(), 1);
    EXPECT_EQ(r[4].AsInt(), 2);
    EXPECT_EQ(r[5].AsInt(), 4);
    // 251 is 255 - 4: the eight low bits without the LOCK bit, so an AND with it clears LOCK and
    // keeps the rest.
    EXPECT_EQ(r[6].AsInt(), 251);

    // The stepwise search on CSCoroutine, one frame per discovered cell, answering the Lua callback.
    Run(R"(
        done = nil
        local routine = map:FindPathingAsync(CS.Vector3Int(0, 0, 0), CS.Vector3Int(5, 0, 0), function(ok, cells)
            done = {ok = ok, n = #cells, last = cells[#cells].x}
        end)
        CSCoroutine:StartCoroutine(routine)
        ok2, err2 = pcall(function() CSCoroutine:StartCoroutine(routine) end)
    )");
    // Starting the same routine a second time raises a Lua error, which pcall turns into false;
    // the first start keeps running.
    EXPECT_FALSE(Run("return ok2").front().AsBool()) << "the routine runs once";
    int frames = 0;
    // The map has 24 cells and a frame finds one, so 200 frames are ample; the limit stops the
    // loop if the callback does not come.
    while (Run("return done == nil").front().AsBool() && frames < 200) {
        world.Step();
        ++frames;
    }
    ASSERT_LT(frames, 200);
    EXPECT_TRUE(Run("return done.ok").front().AsBool());
    EXPECT_EQ(Run("return done.last").front().AsInt(), 5);
    // More than five frames shows that the search was spread over time and not finished in one go.
    EXPECT_GT(frames, 5);
    // The stepwise search leaves its marks on the map when it ends. They stay until CleanAllDebug,
    // which must spare the wall at (2, 1).
    EXPECT_EQ(m->GetValue(0, 1), MapLayout::MAP_FLAG_FIND);
    Run("map:CleanAllDebug()");
    EXPECT_EQ(m->GetValue(0, 1), 0u);
    EXPECT_EQ(m->GetValue(2, 1), MapLayout::MAP_FLAG_USED);
}

TEST_F(MapLuaTest, FishAndHomeRoleMembers) {
    Create({{"preload.lua", "ends = 0"}});
    auto* f = platform::SceneObject::CreateObject("fish")->AddComponent<Fish_AILerp>();
    LuaSystem::instance()->lua()->SetGlobal("fish", static_cast<platform::Object*>(f));
    Run("fish:SetLimitAngle(30) fish:SetIdleAngle(10) fish:SetIdleCheck(true) fish.fish = fish.transform");
    // The limit angle is stored as its sine and cosine: 30 degrees gives yMax 0.5 and xMax 0.866.
    // The idle angle of 10 degrees gives idleYMax 0.1736.
    EXPECT_NEAR(f->yMax, 0.5f, 1e-6f);
    EXPECT_NEAR(f->xMax, 0.8660254f, 1e-6f);
    EXPECT_NEAR(f->idleYMax, 0.17364818f, 1e-6f);
    EXPECT_TRUE(f->idleCheck);
    EXPECT_EQ(f->fish(), &f->transform());

    // Callbacks and fields the scripts set on the other agents.
    auto* h = platform::SceneObject::CreateObject("home")->AddComponent<HomeRole_AILerp>();
    auto* c = platform::SceneObject::CreateObject("hero")->AddComponent<CharacterController2D>();
    auto* g = platform::SceneObject::CreateObject("touch")->AddComponent<GlobalUIClick>();
    LuaSystem::instance()->lua()->SetGlobal("home", static_cast<platform::Object*>(h));
    LuaSystem::instance()->lua()->SetGlobal("hero", static_cast<platform::Object*>(c));
    LuaSystem::instance()->lua()->SetGlobal("touch", static_cast<platform::Object*>(g));
    Run(R"(
        home.pathEndFunc = function() ends = ends + 1 end
        home.setScaleThreshold = 0.5
        hero.CurrentMovement = CS.Vector3(1, 2, 0)
        hero.Friction = 2
        touch.HandleTouchMax = 3
        touch.onTouchStart = function(finger, pos) started = finger end
    )");
    // Calls the Lua function the way the C++ side does, to show that the function a script
    // assigned is really held by the delegate.
    h->pathEndFunc.Call("test: ");
    EXPECT_EQ(Run("return ends").front().AsInt(), 1);
    EXPECT_FLOAT_EQ(h->setScaleThreshold, 0.5f);
    EXPECT_FLOAT_EQ(c->CurrentMovement.y, 2.0f);
    EXPECT_FLOAT_EQ(c->Friction, 2.0f);
    EXPECT_EQ(g->HandleTouchMax(), 3);
    // The leading text is not handed to the script: the function's first parameter receives 7.
    g->onTouchStart.Call("test: ", 7, platform::Vector2(1, 2));
    EXPECT_EQ(Run("return started").front().AsInt(), 7);
}

TEST_F(MapLuaTest, FlagTilesDrawTheirSpriteInTheirColour) {
    Create({{"preload.lua", ""}});
    platform::SceneObject* gridObject = platform::SceneObject::CreateObject("grid");
    gridObject->AddComponent<platform::Grid>();
    // The tilemap is made as a child of the object that carries the Grid.
    auto* tilemap = platform::SceneObject::CreateObject("marks", &gridObject->transform())
                        ->AddComponent<platform::Tilemap>();
    auto sprite = platform::Sprite::Create("mark", {0, 0, 8, 8});
    // Tile and sprite are locals, while the tilemap lives in the fixture's world and outlasts
    // them.
    MapFlagTile tile;
    tile.m_Sprite = sprite.get();
    tile.m_Color = platform::Color(0, 1, 0, 0.5f);
    // A new tile starts out with the VALID flag, without anyone setting it.
    EXPECT_EQ(tile.m_Flag, MapLayout::FLAG::VALID);
    tilemap->SetTile({2, 3, 0}, &tile);
    EXPECT_EQ(tilemap->GetSprite({2, 3, 0}), sprite.get());
    EXPECT_FLOAT_EQ(tilemap->GetColor({2, 3, 0}).a, 0.5f);
    LuaSystem::instance()->lua()->SetGlobal("tile", static_cast<platform::Object*>(&tile));
    Run("tile.m_Color = CS.Color(1, 0, 0, 1)");
    // After a script changes the colour of a tile already placed, the cell is refreshed before its
    // colour is read again.
    tilemap->RefreshTile({2, 3, 0});
    EXPECT_FLOAT_EQ(tilemap->GetColor({2, 3, 0}).r, 1.0f);
    // Takes the tile off the map before the local goes out of scope, so the tilemap is not left
    // with a pointer to a dead tile.
    tilemap->SetTile({2, 3, 0}, nullptr);
}

// A script lays the path-finding graph over its map (blocked where the map blocks) and walks a guest
// round a table to the far side: the guest never stands on a blocked cell and is told it arrived.
TEST_F(MapLuaTest, ScriptsLayTheFollowersGraphOverTheirMap) {
    Create({{"preload.lua", "arrived = 0"}});
    // At the speed of 4 the script sets, a step of 0.05 s moves the guest about 0.2 of a cell, so
    // looking once a frame can't miss a walk across the table.
    world.SetVirtualStep(0.05);
    platform::SceneObject* o = platform::SceneObject::CreateObject("map");
    o->AddComponent<platform::Grid>();
    auto* m = o->AddComponent<MapLayout>();
    m->region = {0, 0, 8, 5};
    m->Setup();
    auto* service =
        platform::SceneObject::CreateObject("astar")->AddComponent<platform::PathfindingService>();
    platform::SceneObject* guest = platform::SceneObject::CreateObject("guest");
    // The middle of cell (0, 2), left of the table.
    guest->transform().SetPosition({0.5f, 2.5f, 0});
    guest->AddComponent<platform::Seeker>();
    auto* walker = guest->AddComponent<HomeRole_AILerp>();
    auto* lua = LuaSystem::instance()->lua();
    lua->SetGlobal("map", static_cast<platform::Object*>(m));
    lua->SetGlobal("astar", static_cast<platform::Object*>(service));
    lua->SetGlobal("guest", static_cast<platform::Object*>(walker));
    // The table fills columns 3 and 4 in rows 0 to 3, so the way round leads through row 4. The
    // graph is centred on (4, 2.5) with nodes 1 apart, which puts node (x, y) on the middle of
    // cell (x, y). Walkability is copied before the destination is set, so the path is planned
    // with the table in place. Later changes to the map would need SetWalkable again.
    const auto r = Run(R"(
        map:SetBlockValue(3, 0, 2, 4, map.MAP_FLAG_USED)  -- a table from the bottom wall up to y = 4
        local g = astar:AddGridGraph(map.width, map.height, 1, CS.Vector3(map.width / 2, map.height / 2, 0))
        for y = 0, map.height - 1 do
            for x = 0, map.width - 1 do astar:SetWalkable(g, x, y, map:Canuse(x, y, 1, 1)) end
        end
        guest.speed = 4
        guest.pathEndFunc = function() arrived = arrived + 1 end
        guest.destination = CS.Vector3(7.5, 0.5, 0)
        return g, astar:AddGridGraph(0, 3, 1, CS.Vector3(0, 0, 0)), astar:SetWalkable(g, 8, 0, true),
            astar:SetWalkable(4, 0, 0, true)
    )");
    ASSERT_EQ(r.size(), 4u);
    // Graphs are numbered from 0, and this number is what SetWalkable takes.
    EXPECT_EQ(r[0].AsInt(), 0);
    EXPECT_EQ(r[1].AsInt(), -1) << "a graph without nodes is refused";
    EXPECT_FALSE(r[2].AsBool()) << "no node (8, 0)";
    EXPECT_FALSE(r[3].AsBool()) << "no graph 4";
    int frames = 0;
    // Going round by whole cells is 13 units, a little over 3 s or about 65 frames at this speed;
    // 400 frames leave plenty of room.
    while (Run("return arrived").front().AsInt() == 0 && frames < 400) {
        world.Step();
        ++frames;
        const platform::Vector3 p = guest->transform().position();
        const platform::Vector3Int cell = m->GetCellPosition(p);
        // Stops at the first frame on a blocked cell. GetValue answers 0 outside the map, so this
        // check would not notice a guest that left it.
        ASSERT_NE(m->GetValue(cell.x, cell.y), MapLayout::MAP_FLAG_USED)
            << "frame " << frames << ": the guest stands on the table at " << p.x << "," << p.y;
    }
    ASSERT_LT(frames, 400) << "the guest never arrived";
    // The guest must end on the destination itself, not merely in its cell, by the time
    // pathEndFunc is called.
    EXPECT_NEAR(guest->transform().position().x, 7.5f, 1e-3f);
    EXPECT_NEAR(guest->transform().position().y, 0.5f, 1e-3f);
}

}  // namespace
