/*
 * Reads sprite atlas sheets and hands out sprites cut from one shared page. ParseSheet turns the
 * JSON into entries and stops at the first structural error, while a faulty mesh is only noted on
 * its entry. The atlas is then constructed from those entries and a page. GetSprite and GetSprites
 * both go through Clone, which makes a new sprite per request and keeps it in m_Handed, so the
 * returned raw pointers are valid only while the atlas lives.
 */
#include "platform/content/sprite_atlas.h"

#include <nlohmann/json.hpp>

#include "platform/content/sprite_mesh_import.h"

#include "platform/reflect/type_builder.h"

namespace platform {

namespace {
constexpr std::string_view kClone = "(Clone)";
}

SpriteAtlas::SpriteAtlas(std::string name, std::unique_ptr<Texture2D> page, std::vector<Entry> entries,
                         float pixelsPerUnit)
    : m_Page(std::move(page)), m_Entries(std::move(entries)), m_PixelsPerUnit(pixelsPerUnit) {
    SetName(std::move(name));
}

SpriteAtlas::~SpriteAtlas() {
    // Sprites refer to the page; let them go first.
    m_Handed.clear();
}

Result<SpriteAtlas::Sheet> SpriteAtlas::ParseSheet(std::string_view text) {
    using Json = nlohmann::json;
    auto fail = [&](std::string message) -> Result<Sheet> {
        return Status::Error("sprite atlas sheet: " + std::move(message));
    };
    // With exceptions turned off, malformed text yields a discarded value, which the next line
    // turns into an error status.
    Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) return fail("not a JSON object");
    Sheet sheet;
    auto page = root.find("page");
    // The type test must come before get_ref, which throws when the value is not a string.
    if (page == root.end() || !page->is_string() || page->get_ref<const std::string&>().empty())
        return fail("page: missing");
    sheet.page = page->get<std::string>();
    // An absent value keeps the default of 100, but one that is present must be a positive number.
    if (auto ppu = root.find("pixelsPerUnit"); ppu != root.end()) {
        if (!ppu->is_number() || ppu->get<double>() <= 0)
            return fail("pixelsPerUnit: expected a positive number");
        sheet.pixelsPerUnit = ppu->get<float>();
    }
    auto sprites = root.find("sprites");
    if (sprites == root.end() || !sprites->is_array()) return fail("sprites: missing or not an array");
    for (std::size_t i = 0; i < sprites->size(); ++i) {
        const Json& s = (*sprites)[i];
        std::string where = "sprites[" + std::to_string(i) + "]";
        if (!s.is_object()) return fail(where + ": expected an object");
        auto name = s.find("name");
        if (name == s.end() || !name->is_string() || name->get_ref<const std::string&>().empty())
            return fail(where + ".name: missing");
        // Reads one number into out and returns false when the entry is unusable. A missing key is
        // accepted only if optional, and then gives def; a present value of another type fails
        // even for an optional key.
        auto num = [&](const char* key, float def, bool required, float& out) {
            auto it = s.find(key);
            if (it == s.end()) {
                out = def;
                return !required;
            }
            if (!it->is_number()) return false;
            out = it->get<float>();
            return true;
        };
        Entry e;
        e.name = name->get<std::string>();
        float x, y, w, h;
        // The chain stops at the first failure, so w and h are compared only after all four values
        // have been set.
        if (!num("x", 0, true, x) || !num("y", 0, true, y) || !num("width", 0, true, w) ||
            !num("height", 0, true, h) || w < 0 || h < 0)
            return fail(where + ": x, y, width and height must be numbers (sizes not negative)");
        e.rect = Rect(x, y, w, h);
        if (!num("pivotX", 0.5f, false, e.pivot.x) || !num("pivotY", 0.5f, false, e.pivot.y))
            return fail(where + ": pivotX and pivotY must be numbers");
        if (auto mesh = s.find("mesh"); mesh != s.end()) {
            auto parsed = sprite_mesh::FromJson(*mesh);
            // The mesh is checked against the region's own size, so this has to follow the reading
            // of w and h. When the mesh did not parse, its message is carried into the same
            // status, and both kinds of failure end up in meshError.
            Status checked = parsed ? Sprite::CheckMesh(e.name, {w, h}, *parsed)
                                    : Status::Error("sprite " + e.name + ": " + parsed.message());
            // Either way the entry is kept, so one bad mesh does not cost the sheet its other
            // sprites.
            if (checked)
                e.mesh = std::move(*parsed);
            else
                e.meshError = checked.message();
        }
        sheet.entries.push_back(std::move(e));
    }
    return sheet;
}

Sprite* SpriteAtlas::Clone(const Entry& entry) {
    // When m_Handed grows, only the owning pointers move, not the sprites, so pointers returned
    // earlier stay valid.
    m_Handed.push_back(
        Sprite::Create(entry.name + std::string(kClone), entry.rect, entry.pivot, m_PixelsPerUnit));
    // The copy borrows the page, which stays owned by the atlas; no pixels are duplicated.
    m_Handed.back()->SetTexture(m_Page.get());
    // Checked when the sheet was read; the copy's name only adds the suffix.
    if (entry.mesh) (void)m_Handed.back()->SetMesh(*entry.mesh);
    return m_Handed.back().get();
}

std::vector<Sprite*> SpriteAtlas::GetSprites() {
    std::vector<Sprite*> out;
    out.reserve(m_Entries.size());
    for (const auto& e : m_Entries) out.push_back(Clone(e));
    return out;
}

// Accepts the name of a handed-out copy as well: "coin(Clone)" loses its 7-character suffix and
// finds "coin". The result is another new copy, not the sprite handed out before.
Sprite* SpriteAtlas::GetSprite(std::string_view name) {
    // The length test comes first because, for a shorter name, the subtraction would wrap and
    // substr would throw.
    if (name.size() >= kClone.size() && name.substr(name.size() - kClone.size()) == kClone)
        name.remove_suffix(kClone.size());
    for (const auto& e : m_Entries)
        if (e.name == name) return Clone(e);
    return nullptr;
}

// Both registered methods create new copies on each call, while the two properties only read the
// atlas.
void RegisterSpriteAtlasTypes() {
    Register<SpriteAtlas>("SpriteAtlas")
        .Base<Object>()
        .Doc("Sprites packed on one page; hands out copies named \"<name>(Clone)\".")
        .Property("spriteCount", &SpriteAtlas::spriteCount)
        .Property("page", &SpriteAtlas::page)
        .Method("GetSprites", &SpriteAtlas::GetSprites)
        .Method("GetSprite", [](SpriteAtlas& a, const std::string& name) { return a.GetSprite(name); },
                {"name"});
}

}  // namespace platform
