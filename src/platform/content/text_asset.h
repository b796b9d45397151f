#pragma once
// A text or binary entry of a bundle (scripts, JSON, encrypted bytes), or a built-in text resource.
#include <cstdint>
#include <span>
#include <string>

#include "platform/core/object.h"

namespace platform {

class TextAsset : public Object {
public:
    TextAsset(std::string name, std::string data);

    const std::string& text() const { return m_Data; }
    std::span<const std::uint8_t> bytes() const {
        return {reinterpret_cast<const std::uint8_t*>(m_Data.data()), m_Data.size()};
    }
    std::size_t dataSize() const { return m_Data.size(); }

private:
    std::string m_Data;
};

}  // namespace platform
