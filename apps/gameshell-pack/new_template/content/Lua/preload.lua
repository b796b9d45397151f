-- preload.lua: the first script the client runs. It looks up Update, LateUpdate and FixedUpdate right
-- after this file, so they are defined here.

Game = {
    frames = 0,
}

-- One log line through the client: level 3 is information, 2 a warning, 0 an error.
function Game.Log(fmt, ...)
    LogPrint(3, "game: " .. string.format(fmt, ...))
end

function Update(dt, unscaledDt)
    Game.frames = Game.frames + 1
end

function LateUpdate()
end

function FixedUpdate(step)
end

function ApplicationQuit()
    Game.Log("quit after %d frames", Game.frames)
end

Game.Log("preload.lua loaded (%s)", _VERSION)
