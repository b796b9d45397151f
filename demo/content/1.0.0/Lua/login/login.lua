-- The login module: the login window under UIRoot.MainCanvas, the connection to the game server, the
-- messages both ways, the save written and read back, and — on the first pass — the way back through the
-- recovery path (GameLoading) to the update scene. On the second pass it quits.
local config = require("login.config")
local describe = Demo.Describe

local login = {}

local TAG_PING = 1
local TAG_VOICE = 2
local WINDOW = "ui/LoginWindow"
local ATLAS = "ui/atlas/main.spriteatlas.json"

local state = {
    pass = 1,
    owner = 0,          -- the timers' owner key
    window = nil,
    sent = 0,
    received = 0,
    pings = 0,
    pongs = 0,
    ticks = 0,
    echoed = false,
    welcome = nil,
    profile = nil,      -- the save as read back at start (nil on a fresh data folder)
    done = false,
}

local function child(path, component)
    if not state.window or IsNull(state.window) then return nil end
    local t = state.window.transform:Find(path)
    return t and t:GetComponent(component)
end

local function setStatus(text)
    local label = child("Status", "Text")
    if label then label.text = text end
    Demo.Log("status: %s", text)
end

local function send(message)
    state.sent = state.sent + 1
    Demo.Log("-> %s", describe(message))
    xluaplus.send(message)
end

-- Once every answer is in: save, read the save back, then leave the way this pass leaves.
local function finish()
    if state.done then return end
    state.done = true
    CS.TimerManager.instance:RemoveTimer(state.owner)
    local runs = (state.profile and state.profile.runs or 0)
    local profile = {
        account = config.account,
        user = config.user,
        runs = state.pass == 1 and runs + 1 or runs,
        pass = state.pass,
        content = AppVersionString,
        script = config.scriptVersion,
        server = state.welcome and state.welcome.server or "?",
        pongs = state.pongs,
        ticks = state.ticks,
    }
    xluaplus.save(config.saveKey, profile)
    Demo.Log("save %q written: %s", config.saveKey, describe(profile))
    Demo.onLoadData = function(key, value)
        Demo.Log("save %q read back: %s", key, describe(value))
        local same = describe(value) == describe(profile)
        Demo.Log("save %q %s", key, same and "matches what was written" or "DIFFERS from what was written")
    end
    Demo.Log("LoadData(%q) -> %s", config.saveKey, tostring(LoadData(config.saveKey)))
    Demo.Log("messages: %d sent, %d received", state.sent, state.received)

    if state.pass == 1 then
        -- The connection stays up while the stages play: they may talk to the server.
        Demo.RunStages(function()
            setStatus("重新加载……")
            Demo.Log("first pass done: back to the update scene through GameLoading")
            CS.GameLoading.IsReturnStart = true
            CSCoroutine:StartCoroutine(CS.ResourceSystem.instance:LoadScene("Loading"))
        end)
    else
        setStatus("再见")
        Demo.Log("second pass done: quitting")
        CS.Application.Quit()
    end
end

local function checkDone()
    if state.welcome and state.pongs >= config.pings and state.echoed and state.ticks >= config.ticks then
        finish()
    end
end

local function onMessage(message)
    state.received = state.received + 1
    Demo.Log("<- %s", describe(message))
    local cmd = type(message) == "table" and message.cmd or nil
    if cmd == "welcome" then
        state.welcome = message
        setStatus(string.format("%s，%s", config.greeting, tostring(message.user)))
        send({cmd = "echo", pass = state.pass, content = AppVersionString, items = {1, 2, 3}})
        send({cmd = "ticks", interval_ms = config.tickIntervalMs, count = config.ticks})
    elseif cmd == "pong" then
        state.pongs = state.pongs + 1
    elseif cmd == "echo" then
        state.echoed = true
    elseif cmd == "tick" then
        state.ticks = state.ticks + 1
        local coins = child("Coins", "Text")
        if coins then coins.text = tostring(state.ticks * 10) end
    elseif cmd == "error" then
        Demo.Error("the server refused a message: %s", tostring(message.error))
    end
    checkDone()
end

local function onTimer(tag)
    if tag == TAG_VOICE then
        Demo.Log("voice audio/voice.wav: the music ducks while it speaks")
        CS.AudioSystem.instance:PlayVoice("voice.wav")
        return
    end
    if tag == TAG_PING and state.pings < config.pings then
        state.pings = state.pings + 1
        send({cmd = "ping", seq = state.pings})
        if state.pings >= config.pings then
            CS.TimerManager.instance:StopTimer(state.owner, TAG_PING)
        end
    end
end

local function connect(host, port)
    Demo.Log("connecting to the game server %s:%d as %s (%d)", host, port, config.user, config.account)
    Demo.onNetMessage = onMessage
    local started = CS.NetworkSystem.instance:Connect(host, port, config.account, config.user, function(ok)
        if not ok then
            setStatus("连接服务器失败")
            Demo.Error("cannot connect to %s:%d", host, port)
            CS.Application.Quit()
            return
        end
        Demo.Log("connected to %s:%d", host, port)
        CS.TimerManager.instance:StartTimerRepeat(state.owner, onTimer, TAG_PING, config.pingPeriod)
        CS.TimerManager.instance:StartTimer(state.owner, onTimer, TAG_VOICE, 0.3)
    end)
    if not started then
        Demo.Error("Connect refused to start")
        CS.Application.Quit()
    end
end

-- The web service's region list and announcements (JSON documents) on the window.
local function showWeb(regionText, announceText)
    local regions = {}
    for name, open in (regionText or ""):gmatch('"name"%s*:%s*"([^"]*)"%s*,%s*"state"%s*:%s*"([^"]*)"') do
        regions[#regions + 1] = string.format("%s（%s）", name, open == "new" and "新服" or "开放")
    end
    local label = child("Regions", "Text")
    if label and #regions > 0 then label.text = "区服：" .. table.concat(regions, "  ") end
    local title, body = (announceText or ""):match('"title"%s*:%s*"([^"]*)"%s*,%s*"text"%s*:%s*"([^"]*)"')
    local notice = child("Notice", "Text")
    if notice and title then notice.text = string.format("【%s】%s", title, body) end
    Demo.Log("window shows %d regions%s", #regions, title and " and the announcement" or "")
end

local function onWindow(name, window)
    if not window then
        Demo.Error("cannot instantiate %s", name)
        return
    end
    state.window = window
    state.owner = window:GetInstanceID()
    Demo.Log("%s placed under UIRoot.MainCanvas (%d children there)", name, UIRoot.MainCanvas.childCount)
    local button = child("BtnLogin", "Button")
    if button then
        button.onClick:AddListener(function() Demo.Log("login button clicked (pass %d)", state.pass) end)
    end
    setStatus("正在连接服务器……")
    config.onWeb = showWeb
    CS.ResourceSystem.instance:LoadAtlasSprite(ATLAS, "coin", function(atlas, sprite, asset)
        local image = child("Coin", "Image")
        if asset and image then image.sprite = asset end
        Demo.Log("atlas %s sprite %s: %s", atlas, sprite, asset and "loaded" or "missing")
    end)
    config.FindLoginServer(function(host, port)
        if not host then
            setStatus("找不到服务器")
            Demo.Error("no login server: %s", tostring(port))
            CS.Application.Quit()
            return
        end
        connect(host, port)
    end)
end

function login.Start()
    state.pass = CS.GameLoading.IsReturnStart and 2 or 1
    Demo.Log("login (scripts %s, content %s): pass %d", config.scriptVersion, AppVersionString, state.pass)
    UIRoot:ShowTips(string.format("%s（%s）", config.greeting, AppVersionString), 2.0)
    -- An analytics event per pass (the collector of the development server records it).
    CS.TapGameSDK.instance:ReportEventData("demo_login", "pass " .. state.pass)

    -- A save from an earlier pass or run comes back through OnLoadData, synchronously.
    Demo.onLoadData = function(key, value)
        state.profile = value
        Demo.Log("save %q from before: %s", key, describe(value))
    end
    if not LoadData(config.saveKey) then
        Demo.Log("no save %q yet", config.saveKey)
    end

    CS.ResourceSystem.instance:LoadAudio("audio/login.wav", function(name, clip)
        if clip then
            Demo.Log("audio %s: %.2f s, %d Hz", name, clip.length, clip.frequency)
        else
            Demo.Error("audio %s missing", name)
        end
    end)
    -- The music loops on the BGM track, the jingle and the click are effects (heard with --audio-out); a
    -- voice clip follows the connection and ducks the music while it speaks.
    local audio = CS.AudioSystem.instance
    audio.DefaultPath = "audio/"
    audio.fadeTime = 0.4  -- the music is in within 0.2 s
    audio:PlayBGM("music.wav")
    audio:PlayEffect("login.wav")
    audio:PlayEffect("click.wav")
    CS.ResourceSystem.instance:InstantiatePrefab(WINDOW, onWindow, UIRoot.MainCanvas)
end

return login
