-- The stage "shop": the shop window over its own scene ("Shop"), a list of 10,000 goods in a recycling
-- UIScrollerView (two per line), flung by a finger and then jumped to item 7,500; then a reward video through the ads
-- bridge, whose reward the game server credits (a message and its answer) before the coins label shows it.
-- Everything is timed in game seconds since the scene came up, so the pictures land on the same moments.
local catalogue = require("shop.catalogue")

local SCENE = "Shop"
local WINDOW = "ui/shop/ShopWindow.prefab"
local CELL = "ui/shop/ShopItem.prefab"
local ATLAS = "ui/atlas/main.spriteatlas.json"
local JUMP_TO = 7500
local FLING_SPEED = 6000     -- units per second along the list when no finger flings it
local AD_AT = 3.2            -- scene seconds: the ad starts once the list has come to rest
local HOLD = 2.0             -- seconds the reward stays on screen before the stage ends
local PATIENCE = 30          -- game seconds to wait for a load, an ad or an answer before giving up
local EASE_OUT_QUAD = 4      -- TweenHelper.Type, passed by number

local stage = {name = "shop"}

local function child(window, path, component)
    local t = window.transform:Find(path)
    return t and t:GetComponent(component)
end

-- The live lines the scroller keeps (the first may only touch the top edge), and the items really on screen.
local function ranges(scroller)
    local perLine = scroller.numberOfCellPerLine
    local count = scroller.DataCount
    -- EndDataIndex is the first item of the last live line: that line's last item is the last one kept.
    local live = {scroller.StartDataIndex, math.min(scroller.EndDataIndex + perLine, count) - 1}
    local pitch = scroller.cellSize.y + scroller.spacing.y
    local top, bottom = scroller.ScrollPosition, scroller.ScrollPosition + scroller.ScrollRectSize
    -- A line counts when more than a unit of it shows (positions come back through a normalized float).
    local first = math.floor(top / pitch)
    if first * pitch + scroller.cellSize.y <= top + 1 then first = first + 1 end
    local last = math.ceil((bottom - 1) / pitch) - 1
    local shown = {first * perLine, math.min((last + 1) * perLine, count) - 1}
    return live, shown
end

function stage.run(done)
    local resources = CS.ResourceSystem.instance
    local ads = CS.TapGameAdsSDK.instance
    local clock = 0
    local function tick(dt) clock = clock + dt end
    local saved = {onNetMessage = Demo.onNetMessage, close = Demo.events["SDK_ADS_CLOSE"]}
    local window, scroller
    local loaded = {}

    -- Waits (frame by frame) until ready() is true; false after PATIENCE game seconds.
    local function waitFor(ready)
        local limit = clock + PATIENCE
        while not ready() do
            if clock > limit then return false end
            coroutine.yield()
        end
        return true
    end
    local function waitUntil(t)
        while clock < t do coroutine.yield() end
    end
    local function showRange(what)
        local live, shown = ranges(scroller)
        child(window, "Range", "Text").text = string.format("第 %d–%d 件，共 %d 件", shown[1] + 1, shown[2] + 1,
            scroller.DataCount)
        Demo.Log("shop %s: items %d..%d on screen, %d..%d live, of %d (scroll position %.0f)", what, shown[1],
            shown[2], live[1], live[2], scroller.DataCount, scroller.ScrollPosition)
    end
    local finished = false
    local function finish(failure)
        if finished then return end
        finished = true
        if failure then Demo.Error("shop: %s", failure) end
        for i, fn in ipairs(Demo.onUpdate) do
            if fn == tick then table.remove(Demo.onUpdate, i) break end
        end
        Demo.onNetMessage = saved.onNetMessage
        Demo.events["SDK_ADS_CLOSE"] = saved.close
        -- The callbacks belong to this environment, which the recovery path closes.
        ads.AdsSuccessFunc = nil
        ads.AdsFailFunc = nil
        if window and not IsNull(window) then CS.Object.Destroy(window) end
        done()
    end

    local function play()
        coroutine.yield(resources:LoadScene(SCENE))
        table.insert(Demo.onUpdate, tick)
        Demo.Log("shop scene %s loaded", SCENE)

        resources:LoadPrefab(CELL, function(_, prefab) loaded.cell = prefab or false end)
        for _, icon in ipairs(catalogue.icons) do
            resources:LoadAtlasSprite(ATLAS, icon, function(_, _, sprite) loaded[icon] = sprite or false end)
        end
        resources:InstantiatePrefab(WINDOW, function(_, w) loaded.window = w or false end, UIRoot.MainCanvas)
        if not waitFor(function() return loaded.cell ~= nil and loaded.window ~= nil and loaded.coin ~= nil
                and loaded.star ~= nil end) then
            return finish("the shop's prefabs and icons did not load")
        end
        if not loaded.cell or not loaded.window then return finish("cannot load " .. CELL .. " or " .. WINDOW) end
        window = loaded.window
        child(window, "Coin", "Image").sprite = loaded.coin or nil

        -- The list: the scroller asks for a cell's contents only as the cell comes into view.
        scroller = child(window, "List", "UIScrollerView")
        scroller.cellPrefab = loaded.cell
        local refreshed, views, cells = 0, {}, 0
        scroller.onRefreshDataView = function(_, view, index)
            refreshed = refreshed + 1
            local id = view:GetInstanceID()
            if not views[id] then
                views[id] = true
                cells = cells + 1
            end
            local item = catalogue.Item(index)
            view.transform:Find("Name"):GetComponent("Text").text = item.name
            view.transform:Find("Price"):GetComponent("Text").text = item.price .. " 金币"
            local icon = loaded[item.icon]
            if icon then view.transform:Find("Icon"):GetComponent("Image").sprite = icon end
        end
        scroller:ReloadData(catalogue.count)
        Demo.Log("shop window placed under UIRoot.MainCanvas: %d items, %d cells filled", scroller.DataCount,
            refreshed)
        showRange("list")

        -- The fling: a finger (demo/input/shop.jsonl) flicks the list from 0.5 s on; the scroll rect works out
        -- the speed and its inertia carries the list. Without a finger by 1.1 s, the scroller's velocity does it.
        local fastest = 0
        while clock < 1.1 do
            fastest = math.max(fastest, math.abs(scroller.LinearVelocity))
            coroutine.yield()
        end
        if scroller.ScrollPosition > 0 then
            Demo.Log("shop list flung by a finger at up to %.0f units/s", fastest)
        else
            scroller.LinearVelocity = FLING_SPEED
            Demo.Log("shop list flung through the scroller's velocity at %d units/s (no finger came)", FLING_SPEED)
        end
        waitUntil(1.5)
        showRange("after the fling")

        local jumped = false
        scroller:JumpToDataIndex(JUMP_TO, 0, 0, EASE_OUT_QUAD, 0.4, function() jumped = true end)
        if not waitFor(function() return jumped end) then return finish("the jump did not end") end
        coroutine.yield()  -- the scroll rect reports the jump's last position during the frame
        showRange(string.format("jumped to item %d", JUMP_TO))
        Demo.Log("shop cells: %d objects filled %d times for %d items", cells, refreshed, scroller.DataCount)

        -- The reward ad. The bridge hands the reward over only while the game server connection is up; the
        -- server then says what it is worth.
        waitUntil(AD_AT)
        local rewarded, answer, failed, closed = false, nil, false, false
        Demo.onNetMessage = function(message)
            if type(message) == "table" and message.cmd == "ad_reward" then
                answer = message
            else
                Demo.Log("shop: message %s", Demo.Describe(message))
            end
        end
        Demo.events["SDK_ADS_CLOSE"] = function()
            closed = true
            Demo.Log("shop ad closed")
        end
        ads.AdsSuccessFunc = function()
            rewarded = true
            Demo.Log("shop ad reward verified, connection up: %s; asking the server for it",
                tostring(CS.NetworkSystem.instance.connected))
            xluaplus.send({cmd = "ad_reward"})
        end
        ads.AdsFailFunc = function()
            failed = true
        end
        local panel = window.transform:Find("AdPanel").sceneObject
        panel:SetActive(true)
        Demo.Log("shop ad: playing a reward video")
        ads:PlayAds()
        if not waitFor(function() return answer or failed end) then return finish("no reward came") end
        panel:SetActive(false)
        if failed then
            -- The player is told, and the stage ends as usual after the hold.
            child(window, "Reward", "Text").text = "广告播放失败，请稍后再试"
            waitUntil(clock + HOLD)
            return finish("the ad could not be shown")
        end
        child(window, "Coins", "Text").text = tostring(answer.total)
        child(window, "Reward", "Text").text = string.format("观看广告奖励：+%d 金币", answer.coins)
        Demo.Log("shop ad reward: +%d coins, %d in all", answer.coins, answer.total)
        waitFor(function() return closed end)
        ads:GetAds()  -- the next video loads for a later visit
        waitUntil(clock + HOLD)
        finish()
    end

    -- A script error still ends the stage, so the pass goes on.
    CSCoroutine:StartCoroutine(function()
        local ok, err = pcall(play)
        if not ok then finish(tostring(err)) end
    end)
end

return stage
