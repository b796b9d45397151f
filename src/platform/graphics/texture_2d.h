#pragma once
// A decoded picture: RGBA, 8 bits per channel, rows from the bottom up as the engine addresses pixels.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/status.h"
#include "platform/math/color.h"

namespace platform {

class Texture2D : public Object {
public:
    // Pictures beyond this many pixels a side are refused rather than decoded.
    static constexpr int kMaxSide = 16384;

    Texture2D(int width, int height);
    // PNG (and the other formats stb_image reads) from memory; an error when undecodable.
    static Result<std::unique_ptr<Texture2D>> Decode(std::span<const std::uint8_t> bytes, std::string name);

    int width() const { return m_Width; }
    int height() const { return m_Height; }
    // x from the left, y from the bottom.
    Color32 GetPixel32(int x, int y) const;
    Color GetPixel(int x, int y) const;
    void SetPixel32(int x, int y, Color32 c);
    std::span<const std::uint8_t> rawData() const { return m_Pixels; }
    // Replaces size and pixels with a decoded picture; false (unchanged) when it does not decode.
    bool LoadImage(std::span<const std::uint8_t> bytes);
    // Changes with every pixel write, so the renderer knows when to upload the picture again.
    std::uint64_t version() const { return m_Version; }
    // Whole-picture write: `rgba` holds width * height * 4 bytes, bottom row first.
    void SetPixels32(std::span<const std::uint8_t> rgba);
    // New size, every pixel transparent black.
    void Reinitialize(int width, int height);

private:
    int m_Width = 0;
    int m_Height = 0;
    std::vector<std::uint8_t> m_Pixels;  // bottom row first
    std::uint64_t m_Version = 0;
};

}  // namespace platform
