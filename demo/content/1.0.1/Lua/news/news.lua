-- News of content 1.0.1, from the bundle "news" that came with the update: a banner and a fanfare.
local news = {}

function news.Show()
    local resources = CS.ResourceSystem.instance
    resources:LoadSprite("news/banner.png", function(name, sprite)
        if sprite then
            Demo.Log("news banner %s: %dx%d", name, math.floor(sprite.rect.width), math.floor(sprite.rect.height))
        else
            Demo.Error("news banner %s missing", name)
        end
    end)
    resources:LoadAudio("news/fanfare.wav", function(name, clip)
        if clip then
            Demo.Log("news fanfare %s: %.2f s", name, clip.length)
        else
            Demo.Error("news fanfare %s missing", name)
        end
    end)
    UIRoot:ShowTips("新内容 1.0.1：海底新闻", 2.0)
end

return news
