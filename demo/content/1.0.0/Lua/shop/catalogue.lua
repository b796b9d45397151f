-- The shop's goods: 10,000 items made up from their index, so the list needs no data file.
local catalogue = {count = 10000}

local DISHES = {"海带寿司", "珊瑚蛋糕", "章鱼烧", "海胆饭", "紫菜汤", "扇贝粥", "鲷鱼烧", "海葡萄"}
local ICONS = {"coin", "star"}

-- index is the scroller's data index (0-based); the player sees numbers from 1.
function catalogue.Item(index)
    return {
        name = string.format("%s No.%d", DISHES[index % #DISHES + 1], index + 1),
        price = 10 + (index * 37) % 490,
        icon = ICONS[index % #ICONS + 1],
    }
end

catalogue.icons = ICONS

return catalogue
