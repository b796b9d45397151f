/*
 * Reads content catalogs, the JSON lists of bundles and of the locations inside them, checks them
 * and writes them back as JSON. Parse first streams the text through CatalogSax into a
 * ContentCatalog and runs Accept over the result. If either step refuses, the partial result is
 * dropped and ParseDocument reads the same text again as a JSON document, this time producing an
 * error message. Both paths and Validate share the rules in Checker, which must see the bundles
 * before the locations because locations refer to bundles by name.
 */
#include "platform/content/content_catalog.h"

#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "platform/content/content_paths.h"
#include "platform/json/json_reader.h"

namespace platform {

namespace {

using Json = nlohmann::json;

struct TypeName {
    ResourceType type;
    const char* name;
};
// Searched in both directions, by ResourceTypeName and ParseResourceType. A type without a row
// here is written as "?", which ParseResourceType does not accept back.
constexpr TypeName kTypeNames[] = {
    {ResourceType::Bundle, "Bundle"},
    {ResourceType::TextAsset, "TextAsset"},
    {ResourceType::Template, "Template"},
    {ResourceType::Scene, "Scene"},
    {ResourceType::Texture, "Texture"},
    {ResourceType::Sprite, "Sprite"},
    {ResourceType::SpriteAtlas, "SpriteAtlas"},
    {ResourceType::Material, "Material"},
    {ResourceType::AudioClip, "AudioClip"},
    {ResourceType::VideoClip, "VideoClip"},
    {ResourceType::SkeletonData, "SkeletonData"},
    {ResourceType::AnimatorController, "AnimatorController"},
    {ResourceType::Shader, "Shader"},
    {ResourceType::Font, "Font"},
};

// Builds the field's position for a message: "bundles", 3 and "sha256" give "bundles[3].sha256".
std::string Field(std::string_view array, std::size_t index, std::string_view name) {
    std::string s(array);
    s += '[';
    s += std::to_string(index);
    s += "].";
    s += name;
    return s;
}

// Shared by Parse (on the JSON's values) and Validate (on a catalog built in memory).
class Checker {
public:
    std::string error;

    // Keeps only the first message, so later failures cannot hide the original cause. The constant
    // false lets a check report and return in one statement.
    bool Fail(std::string message) {
        if (error.empty()) error = "catalog: " + std::move(message);
        return false;
    }

    bool Bundle(const CatalogBundle& b, std::size_t i) {
        if (!IsValidBundleName(b.name))
            return Fail(Field("bundles", i, "name") + ": \"" + b.name +
                        "\" is not a valid bundle name (letters, digits, '.', '_', '-'; no path)");
        // The set holds views into the catalog's own strings, not copies. The bundles must
        // therefore stay where they are in memory for as long as this Checker is used.
        if (!m_Bundles.insert(b.name).second)
            return Fail(Field("bundles", i, "name") + ": bundle \"" + b.name + "\" is listed twice");
        // IsSha256Hex takes lower-case digits only. Both parsers lower-case the hash before they
        // get here; Validate does not, so a catalog built in memory has to supply it that way.
        if (!IsSha256Hex(b.sha256))
            return Fail(Field("bundles", i, "sha256") + ": expected 64 hexadecimal characters");
        if (b.loadPath.empty()) return Fail(Field("bundles", i, "loadPath") + ": empty");
        // front() relies on the empty path having been refused just above.
        if (!HasUrlScheme(b.loadPath) && b.loadPath.front() != '{' && !IsSafeRelativePath(b.loadPath))
            return Fail(Field("bundles", i, "loadPath") + ": \"" + b.loadPath +
                        "\" must be a URL, start with a placeholder or be a relative path without \"..\"");
        return true;
    }

    // Needs Bundle to have run for the whole bundle list first, or valid references would be
    // reported as unknown. Keys are not compared with each other, so several locations may share
    // one.
    bool Location(const CatalogLocation& l, std::size_t i) {
        if (l.key.empty()) return Fail(Field("locations", i, "key") + ": empty");
        // "Bundle" is a name ParseResourceType knows, so it has to be turned down separately here.
        if (l.type == ResourceType::Bundle)
            return Fail(Field("locations", i, "type") + ": bundles are listed under \"bundles\"");
        if (!m_Bundles.count(l.bundle))
            return Fail(Field("locations", i, "bundle") + ": unknown bundle \"" + l.bundle + "\"");
        if (!IsSafeRelativePath(l.entry))
            return Fail(Field("locations", i, "entry") + ": \"" + l.entry +
                        "\" is not a relative path inside the bundle");
        for (const auto& label : l.labels)
            if (label.empty()) return Fail(Field("locations", i, "labels") + ": empty label");
        for (const auto& dep : l.dependencies)
            if (!m_Bundles.count(dep))
                return Fail(Field("locations", i, "dependencies") + ": unknown bundle \"" + dep + "\"");
        return true;
    }

private:
    std::unordered_set<std::string_view> m_Bundles;
};

std::string Where(std::string_view array, std::size_t i) {
    return std::string(array) + "[" + std::to_string(i) + "].";
}

// Where a field sits ("locations[12]."), spelled out only for an error message.
struct Place {
    std::string_view array;
    std::size_t index = 0;
    // A default Place has no array and yields an empty prefix, which is how fields of the root
    // object are reported by their bare name.
    std::string Text() const { return array.empty() ? std::string() : Where(array, index); }
};

// The strings are moved out of the parsed document, which is dropped afterwards: no copy per location.
bool GetString(Json& obj, const char* name, std::string& out, bool required, const Place& where,
               Checker& check) {
    auto it = obj.find(name);
    // A missing optional field leaves out untouched and counts as success. A field that is present
    // as null is not missing: it fails the string test below.
    if (it == obj.end()) {
        if (required) return check.Fail(where.Text() + name + ": missing");
        return true;
    }
    if (!it->is_string()) return check.Fail(where.Text() + name + ": expected a string");
    out = std::move(it->get_ref<std::string&>());
    return true;
}

bool GetStringArray(Json& obj, const char* name, std::vector<std::string>& out, const Place& where,
                    Checker& check) {
    auto it = obj.find(name);
    // An absent array is fine and leaves out empty. Empty strings are let through here; Checker
    // refuses an empty label.
    if (it == obj.end()) return true;
    if (!it->is_array()) return check.Fail(where.Text() + name + ": expected an array of strings");
    out.reserve(it->size());
    for (auto& v : *it) {
        if (!v.is_string()) return check.Fail(where.Text() + name + ": expected an array of strings");
        out.push_back(std::move(v.get_ref<std::string&>()));
    }
    return true;
}

// Reads a well-formed catalog straight into its structures, without building a document first (which costs
// as much again as the parse, and more per location the larger it grows). It gives up at anything it does
// not expect; the document path then reads the text again and names the fault.
class CatalogSax final : public nlohmann::json_sax<Json> {
public:
    explicit CatalogSax(ContentCatalog& cat) : m_Cat(cat) {}

    // True only once the root object has closed with its four known fields seen. The values
    // themselves are still unchecked then; that is Accept's part.
    bool Complete() const { return m_Done; }

    // No known field takes null, a boolean or a fraction, so these handlers succeed only inside a
    // value being skipped and otherwise stop the parse.
    bool null() override { return Scalar(); }
    bool boolean(bool) override { return Scalar(); }
    // The JSON library reports integers without a minus sign through number_unsigned. A size of -0
    // still arrives here and passes as 0, while -1 ends the fast path.
    bool number_integer(number_integer_t value) override {
        if (Skipping()) return Scalar();
        if (m_State == State::Root && m_Field == Field::Format) return SetFormat(value);
        if (m_State == State::Bundle && m_Field == Field::Size && value >= 0) {
            m_Cat.bundles.back().size = static_cast<std::uint64_t>(value);
            return Took();
        }
        return false;
    }
    bool number_unsigned(number_unsigned_t value) override {
        if (Skipping()) return Scalar();
        // Bounded before the narrowing in SetFormat: 4294967297 cut to a 32-bit int would
        // otherwise turn into 1.
        if (m_State == State::Root && m_Field == Field::Format)
            return value <= 1000 && SetFormat(static_cast<std::int64_t>(value));
        if (m_State == State::Bundle && m_Field == Field::Size) {
            m_Cat.bundles.back().size = value;
            return Took();
        }
        return false;
    }
    bool number_float(number_float_t, const string_t&) override { return Scalar(); }
    bool binary(binary_t&) override { return false; }

    bool string(string_t& value) override {
        if (Skipping()) return Scalar();
        switch (m_State) {
            case State::Root:
                if (m_Field != Field::Version) return false;
                m_Cat.version = std::move(value);
                return Took();
            case State::Bundle: {
                auto& b = m_Cat.bundles.back();
                if (m_Field == Field::Name)
                    b.name = std::move(value);
                else if (m_Field == Field::Sha256)
                    b.sha256 = std::move(value);
                else if (m_Field == Field::LoadPath)
                    b.loadPath = std::move(value);
                else
                    return false;
                return Took();
            }
            case State::Location: {
                auto& l = m_Cat.locations.back();
                if (m_Field == Field::Key) {
                    l.key = std::move(value);
                } else if (m_Field == Field::Type) {
                    const auto type = ParseResourceType(value);
                    // Returning false aborts the streaming parse; ParseDocument then reports the
                    // unknown type with its index.
                    if (!type) return false;
                    l.type = *type;
                } else if (m_Field == Field::Bundle) {
                    l.bundle = std::move(value);
                } else if (m_Field == Field::Entry) {
                    l.entry = std::move(value);
                } else {
                    return false;
                }
                return Took();
            }
            case State::Strings:
                if (value.empty()) return false;
                m_Strings->push_back(std::move(value));
                // No Took() here: the array is still open and more strings may follow. end_array
                // finishes the field.
                return true;
            default:
                return false;
        }
    }

    // The cases below are the only places an object may open: as the root, or as an element of one
    // of the two lists. The element is appended at once, and the handlers that follow fill in
    // back().
    bool start_object(std::size_t) override {
        if (Skipping()) return Nest();
        switch (m_State) {
            case State::Start:
                m_State = State::Root;
                return true;
            case State::Bundles:
                m_Cat.bundles.emplace_back();
                m_State = State::Bundle;
                // The seen bits are per element. Bundles and locations can share m_Seen because
                // neither is ever open inside the other.
                m_Seen = 0;
                return true;
            case State::Locations:
                m_Cat.locations.emplace_back();
                m_State = State::Location;
                m_Seen = 0;
                return true;
            default:
                return false;
        }
    }
    bool end_object() override {
        // Tests the depth and not Skipping(): a closing bracket belongs to a skipped value only if
        // that value opened one. end_array does the same.
        if (m_Skip > 0) return Unnest();
        switch (m_State) {
            case State::Root:
                // Equality is enough because key() sets no other bits in m_RootSeen; unknown
                // fields leave no trace there.
                if (m_RootSeen !=
                    (Bit(Field::Format) | Bit(Field::Version) | Bit(Field::Bundles) | Bit(Field::Locations)))
                    return false;
                m_State = State::End;
                m_Done = true;
                return true;
            case State::Bundle: {
                // loadPath is left out of the required bits because it has a default, filled in
                // below.
                if ((m_Seen & (Bit(Field::Name) | Bit(Field::Size) | Bit(Field::Sha256))) !=
                    (Bit(Field::Name) | Bit(Field::Size) | Bit(Field::Sha256)))
                    return false;
                auto& b = m_Cat.bundles.back();
                for (char& c : b.sha256)
                    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
                // Goes by the seen bit, not by emptiness: an explicit "" stays empty and is
                // refused by Checker, while an absent loadPath becomes the bundle's name.
                if (!(m_Seen & Bit(Field::LoadPath))) b.loadPath = b.name;
                m_State = State::Bundles;
                return true;
            }
            case State::Location: {
                const unsigned required =
                    Bit(Field::Key) | Bit(Field::Type) | Bit(Field::Bundle) | Bit(Field::Entry);
                // labels and dependencies are optional, so only the four other fields are
                // demanded.
                if ((m_Seen & required) != required) return false;
                m_State = State::Locations;
                return true;
            }
            default:
                return false;
        }
    }
    bool start_array(std::size_t) override {
        if (Skipping()) return Nest();
        if (m_State == State::Root && (m_Field == Field::Bundles || m_Field == Field::Locations)) {
            m_State = m_Field == Field::Bundles ? State::Bundles : State::Locations;
            // The lists hold objects only. With the state moved on and the field cleared, a bare
            // string or number among the elements is refused.
            m_Field = Field::None;
            return true;
        }
        if (m_State == State::Location && (m_Field == Field::Labels || m_Field == Field::Dependencies)) {
            auto& l = m_Cat.locations.back();
            // The pointer into the last location stays valid while it is used: State::Strings
            // refuses objects, so no location can be appended before the array closes.
            m_Strings = m_Field == Field::Labels ? &l.labels : &l.dependencies;
            m_State = State::Strings;
            return true;
        }
        return false;
    }
    bool end_array() override {
        if (m_Skip > 0) return Unnest();
        if (m_State == State::Bundles || m_State == State::Locations) {
            m_State = State::Root;
            return true;
        }
        if (m_State == State::Strings) {
            m_State = State::Location;
            return Took();
        }
        return false;
    }

    bool key(string_t& name) override {
        // Keys inside a skipped object mean nothing here, even if one is spelled like a known
        // field.
        if (m_Skip > 0) return true;
        Field field = Field::Other;
        if (m_State == State::Root) {
            if (name == "format")
                field = Field::Format;
            else if (name == "version")
                field = Field::Version;
            else if (name == "bundles")
                field = Field::Bundles;
            else if (name == "locations")
                field = Field::Locations;
            // The root has its own set of seen bits, since each bundle or location resets m_Seen
            // while the root object is still open.
            return Expect(field, m_RootSeen);
        }
        if (m_State == State::Bundle) {
            if (name == "name")
                field = Field::Name;
            else if (name == "size")
                field = Field::Size;
            else if (name == "sha256")
                field = Field::Sha256;
            else if (name == "loadPath")
                field = Field::LoadPath;
        } else if (m_State == State::Location) {
            if (name == "key")
                field = Field::Key;
            else if (name == "type")
                field = Field::Type;
            else if (name == "bundle")
                field = Field::Bundle;
            else if (name == "entry")
                field = Field::Entry;
            else if (name == "labels")
                field = Field::Labels;
            else if (name == "dependencies")
                field = Field::Dependencies;
        } else {
            return false;
        }
        return Expect(field, m_Seen);
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override {
        return false;
    }

private:
    // Where the parser stands: the lists (Bundles, Locations) lead to their elements (Bundle,
    // Location), and Strings is the labels or dependencies array of a location. Each closing
    // handler steps back one level.
    enum class State { Start, Root, Bundles, Bundle, Locations, Location, Strings, End };
    enum class Field {
        None,
        Other,
        Format,
        Version,
        Bundles,
        Locations,
        Name,
        Size,
        Sha256,
        LoadPath,
        Key,
        Type,
        Bundle,
        Entry,
        Labels,
        Dependencies
    };
    // The enumerators run from 0 to 15, so each has its own bit in an unsigned: Format is 1 << 2 =
    // 4, Dependencies 1 << 15. More than 32 would not fit.
    static unsigned Bit(Field f) { return 1u << static_cast<unsigned>(f); }

    // A repeated field is left to the document path, which knows which of the two counts.
    bool Expect(Field field, unsigned& seen) {
        m_Field = field;
        // Unknown fields are not recorded as seen, so they may repeat without ending the fast
        // path.
        if (field == Field::Other) {
            m_SkipValue = true;
            return true;
        }
        if (seen & Bit(field)) return false;
        seen |= Bit(field);
        return true;
    }
    bool SetFormat(std::int64_t value) {
        m_Cat.format = static_cast<int>(value);
        return Took();
    }
    // The value of a field was taken.
    bool Took() {
        m_Field = Field::None;
        return true;
    }
    // The value of an unknown field is passed over, however deep.
    bool Skipping() const { return m_SkipValue || m_Skip > 0; }
    // Inside a skipped container any scalar passes and the depth stays as it is. Directly after an
    // unknown key the scalar is the whole value, so it ends the skip. Otherwise the value is
    // unexpected and false stops the parse.
    bool Scalar() {
        if (m_Skip > 0) return true;
        if (!m_SkipValue) return false;
        m_SkipValue = false;
        return Took();
    }
    // For "x": {"a": [1, 2]} the unknown key sets m_SkipValue, the brace clears it and makes the
    // depth 1, and the bracket makes it 2. The numbers pass through Scalar, and the two closings
    // bring the depth back to 0, where Unnest ends the field.
    bool Nest() {
        m_SkipValue = false;
        ++m_Skip;
        return true;
    }
    bool Unnest() {
        if (--m_Skip == 0) Took();
        return true;
    }

    ContentCatalog& m_Cat;
    State m_State = State::Start;
    Field m_Field = Field::None;
    unsigned m_RootSeen = 0;
    unsigned m_Seen = 0;
    bool m_SkipValue = false;
    int m_Skip = 0;
    std::vector<std::string>* m_Strings = nullptr;
    bool m_Done = false;
};

// The checks the document path makes once the structure is read; false leaves the message to that path.
bool Accept(const ContentCatalog& cat) {
    if (cat.format != ContentCatalog::kFormat || cat.version.empty()) return false;
    Checker check;
    // Runs only after the whole text is read, so "locations" may come before "bundles" in the
    // JSON, and the vectors no longer grow while Checker holds views into them.
    for (std::size_t i = 0; i < cat.bundles.size(); ++i)
        if (!check.Bundle(cat.bundles[i], i)) return false;
    for (std::size_t i = 0; i < cat.locations.size(); ++i)
        if (!check.Location(cat.locations[i], i)) return false;
    return true;
}

}  // namespace

const char* ResourceTypeName(ResourceType type) {
    for (const auto& t : kTypeNames)
        if (t.type == type) return t.name;
    return "?";
}

// The comparison is exact, including case: "texture" is not "Texture".
std::optional<ResourceType> ParseResourceType(std::string_view name) {
    for (const auto& t : kTypeNames)
        if (name == t.name) return t.type;
    return std::nullopt;
}

// Lower case only, so one hash has one accepted spelling.
bool IsSha256Hex(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

Result<ContentCatalog> ContentCatalog::Parse(std::string_view text) {
    {
        // The inner scope frees the partly filled catalog before the text is parsed a second time.
        ContentCatalog cat;
        CatalogSax sax(cat);
        // Strict mode also fails on anything but whitespace after the closing brace.
        const bool read =
            Json::sax_parse(text.begin(), text.end(), &sax, nlohmann::json::input_format_t::json,
                            /*strict=*/true);
        if (read && sax.Complete() && Accept(cat)) return cat;
    }
    return ParseDocument(text);
}

// Each check returns at the first fault, so the message names the earliest problem in the order
// tested here: format, version, bundles, locations. That is not necessarily the order in the text.
Result<ContentCatalog> ContentCatalog::ParseDocument(std::string_view text) {
    Checker check;
    auto fail = [&]() -> Result<ContentCatalog> { return Status::Error(check.error); };
    JsonReader::Error jsonError;
    auto parsed = JsonReader::Parse<Json>(text, &jsonError);
    if (!parsed) {
        check.Fail("not valid JSON at " + jsonError.ToString());
        return fail();
    }
    Json root = std::move(*parsed);
    if (!root.is_object()) {
        check.Fail("expected a JSON object");
        return fail();
    }
    ContentCatalog cat;
    auto fmt = root.find("format");
    // is_number_integer covers signed and unsigned values but not 1.0, which is stored as a float.
    if (fmt == root.end() || !fmt->is_number_integer()) {
        check.Fail("format: missing or not an integer");
        return fail();
    }
    if (fmt->get<std::int64_t>() != kFormat) {
        check.Fail("format: " + fmt->dump() + " is not supported (expected " + std::to_string(kFormat) + ")");
        return fail();
    }
    if (!GetString(root, "version", cat.version, true, Place{}, check)) return fail();
    if (cat.version.empty()) {
        check.Fail("version: empty");
        return fail();
    }

    auto bundles = root.find("bundles");
    if (bundles == root.end() || !bundles->is_array()) {
        check.Fail("bundles: missing or not an array");
        return fail();
    }
    // More than an optimisation: check keeps views of the names while the loop appends. Without
    // the reserve a reallocation would move the bundles, and the views of short names stored
    // inside the string objects would dangle.
    cat.bundles.reserve(bundles->size());
    std::size_t i = 0;
    for (auto& jb : *bundles) {
        const Place where{"bundles", i};
        if (!jb.is_object()) {
            const std::string text = where.Text();
            // Where() ends in a dot meant for a field name; cutting it off turns "bundles[3]."
            // into "bundles[3]".
            check.Fail(text.substr(0, text.size() - 1) + ": expected an object");
            return fail();
        }
        CatalogBundle& b = cat.bundles.emplace_back();
        if (!GetString(jb, "name", b.name, true, where, check)) return fail();
        auto size = jb.find("size");
        // The sign is tested only for values stored as signed. Sizes above the int64 maximum are
        // stored as unsigned and are accepted unchanged.
        if (size == jb.end() || !size->is_number_integer() ||
            (!size->is_number_unsigned() && size->get<std::int64_t>() < 0)) {
            check.Fail(where.Text() + "size: missing or not a non-negative integer");
            return fail();
        }
        b.size = size->get<std::uint64_t>();
        if (!GetString(jb, "sha256", b.sha256, true, where, check)) return fail();
        for (char& c : b.sha256)
            if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        if (!GetString(jb, "loadPath", b.loadPath, false, where, check)) return fail();
        // Looks for the key again because an empty b.loadPath alone does not tell a missing field
        // from an explicit "", which the check below refuses.
        if (jb.find("loadPath") == jb.end()) b.loadPath = b.name;
        // Comes after the hash is lower-cased and loadPath has its default, since the rules apply
        // to the final values.
        if (!check.Bundle(b, i)) return fail();
        ++i;
    }

    auto locations = root.find("locations");
    if (locations == root.end() || !locations->is_array()) {
        check.Fail("locations: missing or not an array");
        return fail();
    }
    cat.locations.reserve(locations->size());
    i = 0;
    for (auto& jl : *locations) {
        const Place where{"locations", i};
        if (!jl.is_object()) {
            const std::string text = where.Text();
            check.Fail(text.substr(0, text.size() - 1) + ": expected an object");
            return fail();
        }
        CatalogLocation& l = cat.locations.emplace_back();
        if (!GetString(jl, "key", l.key, true, where, check)) return fail();
        const auto type = jl.find("type");
        if (type == jl.end() || !type->is_string()) {
            check.Fail(where.Text() + (type == jl.end() ? "type: missing" : "type: expected a string"));
            return fail();
        }
        // A reference into the document; the type string is not moved out, so it can still be
        // quoted in the message.
        const auto& typeName = type->get_ref<const std::string&>();
        auto parsed = ParseResourceType(typeName);
        if (!parsed) {
            check.Fail(where.Text() + "type: unknown type \"" + typeName + "\"");
            return fail();
        }
        l.type = *parsed;
        if (!GetString(jl, "bundle", l.bundle, true, where, check)) return fail();
        if (!GetString(jl, "entry", l.entry, true, where, check)) return fail();
        if (!GetStringArray(jl, "labels", l.labels, where, check)) return fail();
        if (!GetStringArray(jl, "dependencies", l.dependencies, where, check)) return fail();
        // All bundles have been registered with check by now, so references can be resolved one
        // location at a time.
        if (!check.Location(l, i)) return fail();
        ++i;
    }
    return cat;
}

// Returns an empty string for a valid catalog, else the first fault. The loops stop once an error
// is set, so a wrong format or version skips them altogether.
std::string ContentCatalog::Validate() const {
    Checker check;
    if (format != kFormat) check.Fail("format: " + std::to_string(format) + " is not supported");
    if (version.empty()) check.Fail("version: empty");
    for (std::size_t i = 0; i < bundles.size() && check.error.empty(); ++i) check.Bundle(bundles[i], i);
    for (std::size_t i = 0; i < locations.size() && check.error.empty(); ++i) check.Location(locations[i], i);
    return check.error;
}

// Writes without validating. nlohmann's default object sorts its keys, so "bundles" comes out
// before "format" whatever the order of assignment. A negative indent gives a single line, and
// dump throws if a string is not valid UTF-8.
std::string ContentCatalog::ToJson(int indent) const {
    Json root = Json::object();
    root["format"] = format;
    root["version"] = version;
    Json jb = Json::array();
    for (const auto& b : bundles)
        jb.push_back({{"name", b.name}, {"size", b.size}, {"sha256", b.sha256}, {"loadPath", b.loadPath}});
    root["bundles"] = std::move(jb);
    Json jl = Json::array();
    for (const auto& l : locations) {
        Json o = {
            {"key", l.key}, {"type", ResourceTypeName(l.type)}, {"bundle", l.bundle}, {"entry", l.entry}};
        // Empty lists are left out; both parsers read a missing list as empty, so nothing is lost
        // on the way back.
        if (!l.labels.empty()) o["labels"] = l.labels;
        if (!l.dependencies.empty()) o["dependencies"] = l.dependencies;
        jl.push_back(std::move(o));
    }
    root["locations"] = std::move(jl);
    return root.dump(indent);
}

}  // namespace platform
