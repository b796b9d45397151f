#include "platform/json/json_reader.h"

// The document is parsed by the library's own parser. Only when that fails is the text read a second time
// through a SAX handler, which sees the byte offset of the failure and the keys and indices open at that
// point: the library's exceptions carry no position for some failures (number overflow) and never the key.

#include <vector>

namespace platform {
namespace {

template <class Json>
class Locator : public nlohmann::json_sax<Json> {
public:
    using Int = typename Json::number_integer_t;
    using UInt = typename Json::number_unsigned_t;
    using Float = typename Json::number_float_t;
    using Text = typename Json::string_t;
    using Binary = typename Json::binary_t;

    bool failed = false;
    std::size_t offset = 0;
    std::string what;
    std::string path;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(Int) override { return Value(); }
    bool number_unsigned(UInt) override { return Value(); }
    bool number_float(Float, const Text&) override { return Value(); }
    bool string(Text&) override { return Value(); }
    bool binary(Binary&) override { return Value(); }
    bool start_object(std::size_t) override {
        Value();
        m_Frames.push_back({});
        return true;
    }
    bool key(Text& k) override {
        m_Frames.back().key = k;
        m_Frames.back().hasKey = true;
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override {
        Value();
        Frame f;
        f.array = true;
        m_Frames.push_back(f);
        return true;
    }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::json::exception& e) override {
        failed = true;
        offset = position;
        what = e.what();
        path = Path();
        return false;
    }

private:
    struct Frame {
        bool array = false;
        std::size_t count = 0;  // values seen so far, for arrays
        std::string key;        // last key seen, for objects
        bool hasKey = false;
    };
    std::vector<Frame> m_Frames;

    bool Value() {
        if (!m_Frames.empty() && m_Frames.back().array) ++m_Frames.back().count;
        return true;
    }
    bool Close() {
        m_Frames.pop_back();
        return true;
    }
    // The innermost array is at the value not yet read; the outer ones at the value that is still open.
    std::string Path() const {
        std::string path;
        for (std::size_t i = 0; i < m_Frames.size(); ++i) {
            const Frame& f = m_Frames[i];
            if (f.array) {
                std::size_t index = i + 1 == m_Frames.size() ? f.count : (f.count == 0 ? 0 : f.count - 1);
                path += "[" + std::to_string(index) + "]";
            } else if (f.hasKey) {
                if (!path.empty()) path += '.';
                path += f.key;
            }
        }
        return path;
    }
};

// Line and column of the last byte the parser read before it stopped.
void Place(std::string_view text, std::size_t offset, JsonReader::Error& error) {
    std::size_t last = offset == 0 ? 0 : offset - 1;
    if (last > text.size()) last = text.size();
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < last; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    error.line = line;
    error.column = last - lineStart + 1;
}

std::string StripPrefixes(std::string_view what) {
    if (what.starts_with("[json.exception.")) {
        auto close = what.find("] ");
        if (close != std::string_view::npos) what.remove_prefix(close + 2);
    }
    // Parse errors repeat a position of their own; ours is given beside the reason.
    if (what.starts_with("parse error")) {
        auto colon = what.find(": ");
        if (colon != std::string_view::npos) what.remove_prefix(colon + 2);
    }
    return std::string(what);
}

}  // namespace

std::string JsonReader::Error::ToString() const {
    std::string out;
    if (line > 0) out = "line " + std::to_string(line) + ", column " + std::to_string(column);
    if (!key.empty()) out += (out.empty() ? "key " : ", key ") + key;
    return out.empty() ? reason : out + ": " + reason;
}

std::string JsonReader::Reason(const std::exception& e) {
    return StripPrefixes(e.what());
}

template <class Json>
std::optional<Json> JsonReader::Parse(std::string_view text, Error* error) {
    std::string first;
    try {
        return Json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        first = e.what();
    }
    if (!error) return std::nullopt;
    Locator<Json> locator;
    try {
        Json::sax_parse(text, &locator);
    } catch (const nlohmann::json::exception&) {
        // The SAX pass reports through parse_error; a throw here only leaves the first message to give.
    }
    *error = Error{};
    if (locator.failed) Place(text, locator.offset, *error);
    error->key = locator.path;
    error->reason = StripPrefixes(locator.failed ? locator.what : first);
    return std::nullopt;
}

template std::optional<nlohmann::json> JsonReader::Parse<nlohmann::json>(std::string_view, Error*);
template std::optional<nlohmann::ordered_json> JsonReader::Parse<nlohmann::ordered_json>(std::string_view,
                                                                                         Error*);

}  // namespace platform
