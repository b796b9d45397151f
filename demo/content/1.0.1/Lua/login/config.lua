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

-- The login server's address is a document of the web service ("/LoginUrl.json"):
-- {"host": "127.0.0.1", "port": 7000}. done(host, port) or done(nil, why).
function config.FindLoginServer(done)
    local base = webService()
    if not base then
        done(nil, "no web service address (AppConfig.C_REMOTE_URL)")
        return
    end
    local url = base .. "/LoginUrl.json"
    Demo.Log("fetching the login server address from %s", url)
    CS.NetworkSystem.instance:HttpGetRequest(url, function(status, text)
        if status ~= "ok" then
            done(nil, "GET " .. url .. ": " .. tostring(status))
            return
        end
        local host = text:match('"host"%s*:%s*"([^"]+)"')
        local port = tonumber(text:match('"port"%s*:%s*(%d+)'))
        if not host or not port then
            done(nil, "LoginUrl.json has no host and port: " .. text)
            return
        end
        done(host, port)
    end)
end

return config
