// Payloads from a peer are outside input: decoding must reject anything malformed without crashing,
// and a value that decodes must encode again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "xluaplus/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const auto value = xluaplus::Decode(bytes);
        (void)xluaplus::Encode(value);
    } catch (const xluaplus::CodecError&) {
    }
    return 0;
}
