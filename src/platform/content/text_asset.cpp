#include "platform/content/text_asset.h"

namespace platform {

TextAsset::TextAsset(std::string name, std::string data) : m_Data(std::move(data)) {
    SetName(std::move(name));
}

}  // namespace platform
