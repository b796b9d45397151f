-- The restaurant stage: scene "Restaurant" with its map (MapLayout blocks for the tables and the counter,
-- painted on a tilemap), a guest walking to a table (HomeRole_AILerp), two fish (Fish_AILerp), a path
-- found stepwise from the door to the counter with every discovered cell marked, the cook walked with a
-- TouchJoystick, the map camera pinched and panned (SceneInputController, BattleMapInputController) and
-- the chef, a skeleton, playing actions with an event and a colour grading.
--
-- Everything runs on the stage's own clock (game seconds since the scene came up), and the session of
-- touches it expects (demo/input/restaurant.jsonl) counts from the same moment, so a run under the virtual
-- clock is the same every time.
local stage = {name = "restaurant"}

local SCENE = "Restaurant"
local COUNTER, TABLE3 = {3, 9}, {17, 2}  -- the waiter's way: the counter to the third table
local SEAT = {12.5, 7.5}
local TABLES = {{5, 3}, {10, 3}, {15, 3}, {10, 7}, {15, 7}}  -- corners of 2 x 2 blocks
local COOK_SPEED = 3
local LENGTH = 7.0  -- seconds the stage plays
local SCENE_DEADLINE = 10  -- seconds the scene may take to come up

local TILES = {[0] = "floor", [1] = "block", [2] = "path", [3] = "find"}

local s  -- the running stage's state

local function find(path)
    local root, rest = path:match("^([^/]+)/?(.*)$")
    local o = CS.SceneObject.Find(root)
    if o and rest ~= "" then
        local t = o.transform:Find(rest)
        o = t and t.sceneObject
    end
    return o
end

local function cellOf(v)
    return math.floor(v.x), math.floor(v.y)
end

-- Paints every map cell whose value changed since the last call.
local function paint()
    local map, floor, painted = s.map, s.floor, s.painted
    for y = 0, map.height - 1 do
        for x = 0, map.width - 1 do
            local v = map:GetValue(x, y)
            local key = y * map.width + x
            if painted[key] ~= v then
                painted[key] = v
                floor:SetTile(CS.Vector3Int(x, y, 0), s.tiles[TILES[v] or "floor"])
            end
        end
    end
end

local function countCells(value)
    local n = 0
    for y = 0, s.map.height - 1 do
        for x = 0, s.map.width - 1 do
            if s.map:GetValue(x, y) == value then n = n + 1 end
        end
    end
    return n
end

local function setUpMap()
    local map = s.map
    local ok = true
    for _, t in ipairs(TABLES) do
        ok = map:SetBlockValue(t[1], t[2], 2, 2, map.MAP_FLAG_USED) and ok
    end
    ok = map:SetBlockValue(2, 10, 4, 1, map.MAP_FLAG_USED) and ok  -- the counter
    if not ok then Demo.Error("restaurant: a block was refused by the map") end
    s.tiles = {}
    for _, name in pairs(TILES) do s.tiles[name] = s.palette:GetTile(name) end
    paint()
    -- The followers' graph: one node per cell, blocked where the map blocks.
    local g = s.astar:AddGridGraph(map.width, map.height, 1, CS.Vector3(map.width / 2, map.height / 2, 0))
    for y = 0, map.height - 1 do
        for x = 0, map.width - 1 do s.astar:SetWalkable(g, x, y, map:Canuse(x, y, 1, 1)) end
    end
    Demo.Log("restaurant map %dx%d: %d tables and the counter block %d cells", map.width, map.height, #TABLES,
        countCells(map.MAP_FLAG_USED))
end

local function findPathStepwise()
    local map = s.map
    s.searching = true
    local routine = map:FindPathingAsync(CS.Vector3Int(COUNTER[1], COUNTER[2], 0), CS.Vector3Int(TABLE3[1], TABLE3[2], 0),
        function(ok, cells)
            s.searching = false
            for i = 1, #cells do map:SetValue(cells[i].x, cells[i].y, map.MAP_FLAG_PATH) end
            Demo.Log("path counter -> table 3 found stepwise in %d frames: %d cells, %d more discovered (%s)",
                s.frames - s.searchFrom, #cells, countCells(map.MAP_FLAG_FIND), tostring(ok))
            paint()
        end)
    s.searchFrom = s.frames
    CSCoroutine:StartCoroutine(routine)
end

local function setUpAgents()
    local guest = find("Restaurant/Guest"):GetComponent("HomeRole_AILerp")
    s.guest = guest
    guest.pathEndFunc = function()
        if not s or s.seated then return end  -- called every frame at the end of the path
        s.seated = true
        local x, y = cellOf(guest.transform.position)
        Demo.Log("guest seated at the table after %.1f s (cell %d,%d)", s.t, x, y)
    end
    guest.destination = CS.Vector3(SEAT[1], SEAT[2], 0)
    Demo.Log("guest walks from the door to the table (HomeRole_AILerp)")

    s.fish = {}
    local routes = {Fish1 = {{18.5, 10.5}, {13.5, 11.5}, {18.5, 1.5}}, Fish2 = {{8.5, 1.5}, {1.5, 2.5}}}
    for name, route in pairs(routes) do
        local o = find("Restaurant/" .. name)
        local f = o:GetComponent("Fish_AILerp")
        f.fish = o.transform:Find("Body")
        f:SetLimitAngle(35)
        local swim = {follower = f, route = route, leg = 1}
        f.destination = CS.Vector3(route[1][1], route[1][2], 0)
        s.fish[#s.fish + 1] = swim
    end
    table.sort(s.fish, function(a, b) return a.follower.sceneObject.name < b.follower.sceneObject.name end)
    Demo.Log("%d fish swim their rounds (Fish_AILerp)", #s.fish)
end

local function swimFish()
    for _, f in ipairs(s.fish) do
        if f.follower.reachedEndOfPath then
            f.leg = f.leg % #f.route + 1
            f.follower.destination = CS.Vector3(f.route[f.leg][1], f.route[f.leg][2], 0)
            f.follower:SearchPath()  -- the new leg at once, not at the next repath
            f.turns = (f.turns or 0) + 1
        end
    end
end

local function setUpInput()
    local camera = find("MapCamera")
    s.scene = camera:GetComponent("SceneInputController")
    s.battle = camera:GetComponent("BattleMapInputController")
    s.cook = find("Restaurant/Cook")
    s.battle.target = s.cook.transform
    s.battle:SetCameraSize(6)
    s.drags, s.pinch = 0, 0
    s.scene.onEventDragUpdate = function(pos, last)
        if s.drags == 0 then Demo.Log("map drag begins at (%.0f, %.0f)", last.x, last.y) end
        s.drags = s.drags + 1
    end
    s.scene.onEventPinching = function(delta)
        s.pinch = s.pinch + delta
    end
    s.scene.onEventRelease = function(pos, last)
        if s.drags > 0 and not s.panned then
            s.panned = true
            local c = camera.transform.position
            Demo.Log("map dragged in %d steps: the camera is at (%.2f, %.2f)", s.drags, c.x, c.y)
        end
    end
    s.scene.onEventClick = function(pos)
        local world = s.scene:ScreenToScenePoint(pos)
        local x, y = cellOf(world)
        Demo.Log("map tapped at cell %d,%d (value %d)", x, y, s.map:GetValue(x, y))
    end

    s.joystick = find("JoystickCanvas/Joystick"):GetComponent("TouchJoystick")
    s.joystick.startDragFunc = function() Demo.Log("joystick held: the cook walks") end
end

local function free(x, y)
    local cx, cy = math.floor(x), math.floor(y)
    return s.map:IsValid(cx, cy) and cy < s.map.height and cx < s.map.width and
        s.map:GetValue(cx, cy) ~= s.map.MAP_FLAG_USED
end

local function walkCook(dt)
    local v = s.joystick.RawValue
    if v.x == 0 and v.y == 0 then
        if s.cookMoved and not s.cookStopped then
            s.cookStopped = true
            local p = s.cook.transform.position
            Demo.Log("joystick released: the cook stands at (%.2f, %.2f)", p.x, p.y)
        end
        return
    end
    -- Each axis on its own, so the cook slides along a table instead of sticking to it.
    local p = s.cook.transform.position
    local x, y = p.x + v.x * COOK_SPEED * dt, p.y + v.y * COOK_SPEED * dt
    if not free(x, p.y) then x = p.x end
    if not free(x, y) then y = p.y end
    s.cook.transform.position = CS.Vector3(x, y, p.z)
    s.cookMoved = true
end

local function setUpHero()
    local hero = find("Restaurant/Hero")
    s.hero = hero:GetComponent("SpinePlayController")
    -- The table's actions place the skeleton at their offset under the hero's object, which stands still.
    s.grading = find("Restaurant/Hero/Skeleton"):GetComponent("SpineSkeletonColorGrading")
    s.hero:Play("idle", true)
end

local function heroWalks()
    local first = true
    s.hero:Play("walk", true, nil, function(text)
        if first then Demo.Log("chef event step (%s)", text) end
        first = false
    end)
end

local function heroCheers()
    s.hero:PlayWithRestart("cheer", false, function(animation)
        Demo.Log("chef finished %s: tinted by its colour grading", animation)
        s.grading.color = CS.Color(1, 0.55, 0.45, 1)
        s.grading.Hue = 150
        s.grading.Saturation = 0.4
        s.grading:OnUpdate()
        s.hero:Play("idle", true)
    end, function(text)
        Demo.Log("chef event hit (%s)", text)
    end)
    Demo.Log("chef plays cheer (%s)", s.hero.CurAnimName)
end

-- What happens when: {seconds, function}. Run once each, in order.
local TIMELINE = {
    {0.3, setUpAgents},
    {0.3, findPathStepwise},
    {1.5, heroWalks},
    {3.6, function()
        s.battle:SetIsInput(true)  -- the joystick phase is over: the fingers move the camera now
        s.battle:SetCameraSize(6)
        Demo.Log("camera in free input: pinch and drag the map")
    end},
    {4.6, heroCheers},
    {4.7, function() Demo.Log("camera pinched to size %.2f", s.battle.m_Camera.orthographicSize) end},
}

local function finish()
    for i, fn in ipairs(Demo.onUpdate) do
        if fn == s.update then table.remove(Demo.onUpdate, i) break end
    end
    local turns = 0
    for _, f in ipairs(s.fish or {}) do turns = turns + (f.turns or 0) end
    Demo.Log("restaurant done after %d frames: guest %s, fish turned %d times, pinch %.0f px", s.frames,
        s.seated and "seated" or "still walking", turns, s.pinch or 0)
    if s.guest and not IsNull(s.guest) then s.guest.pathEndFunc = nil end
    local done, hidden = s.done, s.hidden
    s = nil
    -- Back to the login scene, the login window as it was.
    CSCoroutine:StartCoroutine(CS.ResourceSystem.instance:LoadScene("Login"))
    for _, o in ipairs(hidden) do
        if not IsNull(o) then o:SetActive(true) end
    end
    done()
end

local function update(dt)
    if not s.map then
        -- The scene is in once its objects are found (it comes up at the end of a frame).
        local root = find("Restaurant")
        if not root then
            s.waited = s.waited + dt
            if s.waited > SCENE_DEADLINE then
                Demo.Error("restaurant: scene %s did not come up within %d s", SCENE, SCENE_DEADLINE)
                finish()
            end
            return
        end
        s.map = root:GetComponent("MapLayout")
        s.palette = root:GetComponent("TilePalette")
        s.astar = root:GetComponent("PathfindingService")
        s.floor = find("Restaurant/Floor"):GetComponent("Tilemap")
        s.painted = {}
        s.t, s.frames, s.next = 0, 0, 1
        setUpMap()
        setUpInput()
        setUpHero()
        return
    end
    s.t = s.t + dt
    s.frames = s.frames + 1
    while TIMELINE[s.next] and s.t >= TIMELINE[s.next][1] do
        TIMELINE[s.next][2]()
        s.next = s.next + 1
    end
    if s.searching then paint() end
    if s.fish then swimFish() end
    walkCook(dt)
    if s.t >= LENGTH then finish() end
end

function stage.run(done)
    s = {done = done, hidden = {}, waited = 0, frames = 0}
    -- The login window stays where it is, out of sight while the map plays.
    local canvas = UIRoot.MainCanvas
    for i = 0, canvas.childCount - 1 do
        local o = canvas:GetChild(i).sceneObject
        if o.activeSelf then
            o:SetActive(false)
            s.hidden[#s.hidden + 1] = o
        end
    end
    s.update = update
    Demo.onUpdate[#Demo.onUpdate + 1] = update
    CSCoroutine:StartCoroutine(CS.ResourceSystem.instance:LoadScene(SCENE))
end

return stage
