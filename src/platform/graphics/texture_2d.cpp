/*
 * Keeps a picture as packed RGBA bytes, bottom row first, and fills it from an encoded image in
 * memory, from raw bytes or one pixel at a time. Decode builds an empty texture and leaves the
 * work to LoadImage, which decodes through stb_image. A successful write to the pixels raises
 * m_Version; a refused one changes nothing.
 */
#include "platform/graphics/texture_2d.h"

#include "platform/reflect/type_builder.h"

#include <stb_image.h>

#include <climits>
#include <cstring>

namespace platform {

// A negative side counts as 0. The byte count reads the two size members, which works because
// m_Pixels is declared after them.
Texture2D::Texture2D(int width, int height)
    : m_Width(width < 0 ? 0 : width),
      m_Height(height < 0 ? 0 : height),
      m_Pixels(static_cast<std::size_t>(m_Width) * m_Height * 4, 0) {}

Result<std::unique_ptr<Texture2D>> Texture2D::Decode(std::span<const std::uint8_t> bytes, std::string name) {
    auto tex = std::make_unique<Texture2D>(0, 0);
    tex->SetName(std::move(name));
    if (!tex->LoadImage(bytes))
        return Status::Error("texture " + tex->name() + ": not a picture that can be decoded");
    return tex;
}

bool Texture2D::LoadImage(std::span<const std::uint8_t> bytes) {
    // stb_image takes the length as an int, so longer input is refused before the cast below.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return false;
    int w = 0, h = 0, comp = 0;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int len = static_cast<int>(bytes.size());
    // Check the declared size before allocating for it.
    if (!stbi_info_from_memory(data, len, &w, &h, &comp) || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return false;
    // The last argument asks for four channels whatever the file holds, so a row is always w * 4
    // bytes; comp only reports the file's own count.
    stbi_uc* pixels = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
    if (!pixels) return false;
    m_Width = w;
    m_Height = h;
    m_Pixels.resize(static_cast<std::size_t>(w) * h * 4);
    // Files store the top row first; the engine addresses rows from the bottom.
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    // With h = 3, file row 0 lands in row 2 and file row 2 in row 0.
    for (int y = 0; y < h; ++y) std::memcpy(&m_Pixels[(h - 1 - y) * row], pixels + y * row, row);
    stbi_image_free(pixels);
    ++m_Version;
    return true;
}

Color32 Texture2D::GetPixel32(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height) return {};
    const std::uint8_t* p = &m_Pixels[(static_cast<std::size_t>(y) * m_Width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

Color Texture2D::GetPixel(int x, int y) const {
    return Color(GetPixel32(x, y));
}

void Texture2D::SetPixel32(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height) return;
    std::uint8_t* p = &m_Pixels[(static_cast<std::size_t>(y) * m_Width + x) * 4];
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    ++m_Version;
}

void Texture2D::Reinitialize(int width, int height) {
    m_Width = width < 0 ? 0 : width;
    m_Height = height < 0 ? 0 : height;
    m_Pixels.assign(static_cast<std::size_t>(m_Width) * m_Height * 4, 0);
    ++m_Version;
}

void Texture2D::SetPixels32(std::span<const std::uint8_t> rgba) {
    // A 2 x 2 picture takes exactly 16 bytes; any other length is ignored.
    if (rgba.size() != m_Pixels.size()) return;
    std::memcpy(m_Pixels.data(), rgba.data(), rgba.size());
    ++m_Version;
}

void RegisterTexture2dTypes() {
    Register<Texture2D>("Texture2D")
        .Base<Object>()
        .Doc("A decoded picture, RGBA with rows from the bottom up.")
        .Property("width", &Texture2D::width)
        .Property("height", &Texture2D::height)
        .Method("GetPixel", &Texture2D::GetPixel, {"x", "y"});
}

}  // namespace platform
