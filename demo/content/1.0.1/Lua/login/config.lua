-- What the login module needs to know: who logs in, where the save goes, how to find the game server.
local config = {
    scriptVersion = "1.0.1",
    greeting = "欢迎回到海底餐厅",
    account = 10001,
    user = "demo",
    saveKey = "profile",
    pings = 3,            -- pings sent, one per ping timer period
    pingPeriod = 0.25,    -- game seconds between pings (TimerManager)
    ticks = 2,            -- server ticks asked for
    tickIntervalMs = 20,
}

-- The web service's base URL: AppConfig.C_REMOTE_URL (the setting REMOTE_BASE_URL).
local function webService()
    local ok, base = pcall(function() return CS.AppConfig.C_REMOTE_URL end)
    if ok and type(base) == "string" and base ~= "" then return base end
    return nil
end

-- The login server's address is a document of the web service ("/LoginUrl.json"), fetched with the region
-- list and the announcements by CS.WebAccessManager on its first frame: {"host": "127.0.0.1", "port": 7000}.
-- done(host, port) or done(nil, why).
function config.FindLoginServer(done)
    local function use(text)
        Demo.events["GET_LOGIN_URL"] = nil
        local host = text:match('"host"%s*:%s*"([^"]+)"')
        local port = tonumber(text:match('"port"%s*:%s*(%d+)'))
        if not host or not port then
            done(nil, "LoginUrl.json has no host and port: " .. text)
            return
        end
        done(host, port)
    end
    -- The region list and the announcements are kept here for the window (config.onWeb shows them).
    local function shown()
        if config.onWeb then config.onWeb(config.region, config.announce) end
    end
    Demo.events["GET_REGION"] = function(text)
        Demo.Log("region list: %s", text)
        config.region = text
        shown()
    end
    Demo.events["GET_ANNOUNCE"] = function(text)
        Demo.Log("announcements: %s", text)
        config.announce = text
        shown()
    end
    Demo.events["GET_LOGIN_URL"] = use
    if CS.WebAccessManager.HasInstance() then
        -- A later pass: the address is known (or its dialog lets the player fetch it again; the event follows).
        config.region = CS.WebAccessManager.instance:GetRegion()
        config.announce = CS.WebAccessManager.instance:GetAnnounce()
        shown()
        local text = CS.WebAccessManager.instance:GetLoginUrl()
        if text ~= "" then use(text) end
        return
    end
    Demo.Log("asking the web service at %s for the login server", webService() or "(none)")
    local _ = CS.WebAccessManager.instance
end

return config
