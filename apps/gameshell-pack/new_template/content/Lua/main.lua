-- main.lua: runs once preload.lua has, when the Login scene of this content has loaded.
Game.Log("main.lua: content %s", AppVersionString)

-- A picture by its path in the content folder.
CS.ResourceSystem.instance:LoadSprite("ui/pictures/logo.png", function(name, sprite)
    Game.Log("picture %s: %s", name, sprite and "loaded" or "missing")
end)

-- A window from the template ui/MainWindow.prefab, placed under the UI root's main canvas.
CS.ResourceSystem.instance:InstantiatePrefab("ui/MainWindow", function(name, window)
    if not window then
        LogPrint(0, "game: cannot open " .. name)
        return
    end
    local title = window.transform:Find("Title")
    if title then title:GetComponent("Text").text = "Hello from main.lua" end
    Game.Log("window %s open under UIRoot.MainCanvas", name)
end, UIRoot.MainCanvas)
