#pragma once
// Sprites packed on one page, described by a JSON sheet:
//   { "page": "atlas.png", "pixelsPerUnit": 100,
//     "sprites": [ { "name": "coin", "x": 0, "y": 0, "width": 32, "height": 32, "pivotX": 0.5, "pivotY": 0.5
//     "mesh": { "vertices": [[x, y], ...], "triangles": [0, 1, 2, ...] } } ] }
// Rects are in pixels from the page's bottom-left; a region's optional mesh is in pixels from the rect's
// lower-left (gameshell-pack adds a tight one to each region without). A bad mesh leaves its sprite with the
// quad and the reason in `meshError`. The atlas hands out copies, named "<name>(Clone)",
// which it owns for as long as it lives.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/status.h"
#include "platform/graphics/sprite.h"
#include "platform/graphics/texture_2d.h"

namespace platform {

class SpriteAtlas : public Object {
public:
    struct Entry {
        std::string name;
        Rect rect;
        Vector2 pivot{0.5f, 0.5f};
        std::optional<Sprite::Mesh> mesh;
        std::string meshError;
    };

    SpriteAtlas(std::string name, std::unique_ptr<Texture2D> page, std::vector<Entry> entries,
                float pixelsPerUnit = 100.0f);
    ~SpriteAtlas() override;

    // Parses a sheet; the page is decoded by the caller from the entry the sheet names.
    struct Sheet {
        std::string page;
        float pixelsPerUnit = 100.0f;
        std::vector<Entry> entries;
    };
    static Result<Sheet> ParseSheet(std::string_view json);

    int spriteCount() const { return static_cast<int>(m_Entries.size()); }
    Texture2D* page() const { return m_Page.get(); }
    // A copy of every sprite, in sheet order.
    std::vector<Sprite*> GetSprites();
    // A copy of the named sprite ("coin" or "coin(Clone)"), or null.
    Sprite* GetSprite(std::string_view name);

private:
    Sprite* Clone(const Entry& entry);

    std::unique_ptr<Texture2D> m_Page;
    std::vector<Entry> m_Entries;
    float m_PixelsPerUnit;
    std::vector<std::unique_ptr<Sprite>> m_Handed;
};

}  // namespace platform
