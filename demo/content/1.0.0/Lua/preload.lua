-- preload.lua: the first script the host runs ("require 'preload.lua'"). The host looks up Update,
-- LateUpdate and FixedUpdate right after this file, so they are defined here; the other globals the host
-- and the plug-in call (OnCSEventCall, OnNetMessage, OnLoadData, ApplicationQuit) forward to handlers that
-- the game's modules install on the Demo table.

local describe = require("common.describe")

Demo = {
    frames = 0,          -- Update calls in this environment
    fixedSteps = 0,      -- FixedUpdate calls
    lateUpdates = 0,     -- LateUpdate calls
    onUpdate = {},       -- functions(dt, unscaledDt) called every frame
    events = {},         -- script event name -> function(args)
    onNetMessage = nil,  -- function(message), the 104 messages of the game server
    onLoadData = nil,    -- function(key, value), saves read back through LoadData
    stages = {},         -- {name =, run = function(done)}: what the first pass plays after its login, in order
}

-- One log line through the host: LogPrint(3, ...) is information, 2 a warning, 0 an error.
function Demo.Log(fmt, ...)
    LogPrint(3, "demo: " .. string.format(fmt, ...))
end

function Demo.Warn(fmt, ...)
    LogPrint(2, "demo: " .. string.format(fmt, ...))
end

function Demo.Error(fmt, ...)
    LogPrint(0, "demo: " .. string.format(fmt, ...))
end

Demo.Describe = describe

-- Plays Demo.stages one after the other (each calls its done() when it is over), then calls done().
function Demo.RunStages(done)
    local index = 0
    local function nextStage()
        index = index + 1
        local stage = Demo.stages[index]
        if not stage then
            done()
            return
        end
        Demo.Log("stage %s begins", stage.name)
        local over = false
        stage.run(function()
            if over then return end
            over = true
            Demo.Log("stage %s over", stage.name)
            nextStage()
        end)
    end
    nextStage()
end

function Update(dt, unscaledDt)
    Demo.frames = Demo.frames + 1
    for _, fn in ipairs(Demo.onUpdate) do
        fn(dt, unscaledDt)
    end
end

function LateUpdate()
    Demo.lateUpdates = Demo.lateUpdates + 1
end

function FixedUpdate(step)
    Demo.fixedSteps = Demo.fixedSteps + 1
end

function OnCSEventCall(name, args)
    local handler = Demo.events[name]
    if handler then
        handler(args)
    else
        Demo.Log("event %s (%s) has no handler", name, tostring(args))
    end
end

function OnNetMessage(message)
    if Demo.onNetMessage then
        Demo.onNetMessage(message)
    else
        Demo.Warn("message without a handler: %s", describe(message))
    end
end

function OnLoadData(key, value)
    if Demo.onLoadData then
        Demo.onLoadData(key, value)
    end
end

function ApplicationQuit()
    Demo.Log("ApplicationQuit after %d frames (%d fixed steps) in this environment", Demo.frames,
        Demo.fixedSteps)
end

-- The version globals come after this file; the macro symbols and UIRoot too.
Demo.Log("preload.lua loaded (%s)", _VERSION)
