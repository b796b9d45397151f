/*
 * Parses scene and template JSON into a flat list of checked nodes and builds scene objects from
 * that list as often as asked. Parsing checks the structure and indexes nodes by path and id;
 * field values are checked later, when a build converts them to the registered property types. A
 * build creates all objects and components first, then assigns values, so references may point
 * forwards, and switches objects off last. A failed build destroys its partial objects and
 * rethrows; the scene source callback and the readers that return a status turn the exception into
 * a log entry or an error. The asset resolver is shared by all files and must be installed before
 * building one that uses $asset.
 */
#include "platform/scene_io/scene_file.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_map>

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/rect_transform.h"
#include "platform/core/scene_manager.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/json/json_reader.h"
#include "platform/reflect/convert.h"
#include "platform/reflect/reflect_error.h"
#include "platform/reflect/type_registry.h"

namespace platform {

using Json = nlohmann::ordered_json;

namespace {

constexpr const char* kSceneFormat = "gs-scene";
constexpr const char* kTemplateFormat = "gs-template";
// Parse accepts exactly this number and converts nothing, so raising it makes every file that
// still says 1 fail to load.
constexpr int kVersion = 1;

// A function-local static is constructed on first use, so a resolver can be installed during
// static initialisation without depending on the order of translation units. It starts out empty,
// which Reference tests before calling it.
AssetResolver& Resolver() {
    static AssetResolver resolver;
    return resolver;
}

std::string Describe(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        default:
            return "an unexpected value";
    }
}

}  // namespace

// Nodes point into `json`, so that member must not change once nodes have been added, and a copied
// Data would still point into the one it came from. Holding it through a shared pointer keeps its
// address fixed when the SceneFile moves.
struct SceneFile::Data {
    struct Node {
        const Json* json = nullptr;
        std::string name;
        std::string path;  // names from the file's root, '/' separated
        // Index into `nodes`, or -1 for a root. Since a parent is stored before its children, it
        // is smaller than the node's own index.
        int parent = -1;
        bool rect = false;
    };

    std::string source;
    Kind kind = Kind::Scene;
    Json json;
    std::vector<Node> nodes;  // depth first, parents before children
    std::unordered_map<std::string, int> byPath;
    std::unordered_map<std::string, int> byId;

    // An empty `where` is left out together with its colon. Source "a.json" and where "root
    // (Door)" give "a.json: root (Door): " followed by the message. As it never returns, callers
    // can use a value straight after its check.
    [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
        throw SceneFileError(source + ": " + (where.empty() ? "" : where + ": ") + what);
    }

    // Rejecting unknown keys turns a misspelt optional key into an error instead of a silently
    // ignored setting. Callers make sure `j` is an object first, because items() on an array would
    // yield its indices as keys.
    void CheckKeys(const Json& j, const std::string& where,
                   std::initializer_list<const char*> allowed) const {
        for (const auto& [key, value] : j.items()) {
            bool ok = false;
            for (const char* a : allowed) ok = ok || key == a;
            if (!ok) Fail(where, "unknown key \"" + key + "\"");
        }
    }

    // Checks everything about one object except its field values, stores it, then recurses into
    // its children. Run relies on these checks: it reads the component types, layer, tag and
    // active flag without testing their JSON types again.
    void AddNode(const Json& j, int parent, const std::string& where) {
        if (!j.is_object()) Fail(where, "an object must be a JSON object, got " + Describe(j));
        auto name = j.find("name");
        if (name == j.end() || !name->is_string() || name->get<std::string>().empty())
            Fail(where, "\"name\" must be a non-empty string");
        Node n;
        n.json = &j;
        n.name = name->get<std::string>();
        // A slash in a name would make paths ambiguous: an object called "A/B" would have the same
        // path as a child B of A.
        if (n.name.find('/') != std::string::npos) Fail(where, "object names cannot contain '/'");
        n.parent = parent;
        n.path = parent < 0 ? n.name : nodes[parent].path + "/" + n.name;
        std::string here = where + " (" + n.path + ")";
        // Checked once the object's path is known, so an author learns which object holds the stray key.
        CheckKeys(
            j, here,
            {"name", "id", "active", "layer", "tag", "transform", "rectTransform", "components", "children"});
        if (j.contains("transform") && j.contains("rectTransform"))
            Fail(here, "give either \"transform\" or \"rectTransform\", not both");
        n.rect = j.contains("rectTransform");
        for (const char* key : {"transform", "rectTransform"})
            if (j.contains(key) && !j[key].is_object())
                Fail(here, std::string("\"") + key + "\" must be an object of property values");
        if (j.contains("active") && !j["active"].is_boolean()) Fail(here, "\"active\" must be true or false");
        if (j.contains("layer") &&
            (!j["layer"].is_number_integer() || j["layer"].get<int>() < 0 || j["layer"].get<int>() > 31))
            Fail(here, "\"layer\" must be a whole number from 0 to 31");
        if (j.contains("tag") && !j["tag"].is_string()) Fail(here, "\"tag\" must be a string");
        if (j.contains("components")) {
            const Json& comps = j["components"];
            if (!comps.is_array()) Fail(here, "\"components\" must be an array");
            for (std::size_t i = 0; i < comps.size(); ++i) {
                std::string cw = here + ": component " + std::to_string(i);
                const Json& c = comps[i];
                if (!c.is_object()) Fail(cw, "must be an object with \"type\" and \"fields\"");
                CheckKeys(c, cw, {"type", "fields"});
                if (!c.contains("type") || !c["type"].is_string()) Fail(cw, "\"type\" must be a string");
                if (c.contains("fields") && !c["fields"].is_object())
                    Fail(cw, "\"fields\" must be an object");
            }
        }
        // The node's index is the list's size before it is appended, so the id and path tables can
        // be filled first. A duplicate id throws, and the half-filled Data is then dropped by
        // Parse.
        int index = static_cast<int>(nodes.size());
        if (j.contains("id")) {
            if (!j["id"].is_string() || j["id"].get<std::string>().empty())
                Fail(here, "\"id\" must be a non-empty string");
            if (!byId.emplace(j["id"].get<std::string>(), index).second)
                Fail(here, "id \"" + j["id"].get<std::string>() + "\" is used twice");
        }
        // Later objects with the same path can still be built, but a $ref reaches them only
        // through their id.
        byPath.emplace(n.path, index);  // the first object of a path wins
        nodes.push_back(std::move(n));
        if (j.contains("children")) {
            const Json& children = j["children"];
            if (!children.is_array()) Fail(here, "\"children\" must be an array");
            // `n` has been moved from by now, and deeper calls can reallocate `nodes`, so the path
            // is read again through the index on each turn. A child's location reads like
            // "Level/Door: children[0]" until its own name is known.
            for (std::size_t i = 0; i < children.size(); ++i)
                AddNode(children[i], index, nodes[index].path + ": children[" + std::to_string(i) + "]");
        }
    }
};

namespace {

// State of one build.
struct Build {
    // Borrowed, so the SceneFile's data must outlive the build.
    const SceneFile::Data& data;
    std::vector<SceneObject*> objects;  // per node
    // Runs parallel to each node's "components" array: every entry there adds one element here, in
    // order, so [i][c] is the component of JSON entry c. Components that the object has without
    // being listed in the file do not appear.
    std::vector<std::vector<Component*>> components;

    [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
        data.Fail(where, what);
    }

    // "#door" looks up the id "door"; anything else must be the full path from a root, such as
    // "Level/Door", as there are no relative paths. The result is usable only after the first pass
    // of Run has filled `objects`.
    SceneObject* FindObject(const std::string& ref, const std::string& where) const {
        if (!ref.empty() && ref[0] == '#') {
            auto it = data.byId.find(ref.substr(1));
            if (it == data.byId.end())
                Fail(where, "no object with id \"" + ref.substr(1) + "\" in this file");
            return objects[it->second];
        }
        auto it = data.byPath.find(ref);
        if (it == data.byPath.end()) Fail(where, "no object at path \"" + ref + "\" in this file");
        return objects[it->second];
    }

    // Resolves either an asset address or an object in the same file. For $ref, an explicit
    // "component" decides first, then the field's own type, and otherwise the object itself is
    // returned.
    Value Reference(const Json& j, const TypeRef& type, const std::string& where) const {
        if (j.contains("$asset")) {
            CheckOnly(j, where, {"$asset"});
            if (!j["$asset"].is_string()) Fail(where, "\"$asset\" must be a content address string");
            std::string address = j["$asset"].get<std::string>();
            const AssetResolver& resolve = Resolver();
            if (!resolve)
                Fail(where, "asset \"" + address + "\" referenced but no asset resolver is installed");
            Value v = resolve(address, type);
            // A missing asset is only logged, unlike a missing resolver, so one absent asset need
            // not stop the file. The nil value still goes through Checked in Convert, which fails
            // if the field's type does not accept it.
            if (v.IsNil()) Log::Warning(data.source + ": " + where + ": asset \"" + address + "\" not found");
            return v;
        }
        CheckOnly(j, where, {"$ref", "component"});
        if (!j["$ref"].is_string()) Fail(where, "\"$ref\" must be a path or #id string");
        SceneObject* go = FindObject(j["$ref"].get<std::string>(), where);
        // Stays null when the object itself is the answer: no component was named, and the field's
        // type either has no instance test or already accepts the object. A field typed
        // SpriteRenderer with {"$ref": "Level/Door"} instead takes the renderer on Door.
        const TypeInfo* wanted = nullptr;
        if (j.contains("component")) {
            if (!j["component"].is_string()) Fail(where, "\"component\" must be a type name");
            std::string name = j["component"].get<std::string>();
            wanted = TypeRegistry::Instance().Find(name);
            if (!wanted || !wanted->isInstance) Fail(where, "unknown component type \"" + name + "\"");
        } else if (const TypeInfo* t = type.Info(); t && t->isInstance && !t->isInstance(go)) {
            wanted = t;  // a component-typed field takes that component of the object
        }
        if (!wanted) return Value(go);
        std::vector<Component*> comps;
        go->CollectComponents([](const Component*) { return true; }, comps);
        // The first match in collection order wins, so this form cannot pick a second component of
        // the same type on one object.
        for (Component* c : comps)
            if (wanted->isInstance(c)) return Value(c);
        Fail(where, "object \"" + j["$ref"].get<std::string>() + "\" has no " + wanted->name);
    }

    void CheckOnly(const Json& j, const std::string& where,
                   std::initializer_list<const char*> allowed) const {
        data.CheckKeys(j, where, allowed);
    }

    // Either key makes an object a reference, whatever the field's type, so a plain map cannot use
    // these names as keys. An object holding both takes the $asset branch, where CheckOnly rejects
    // the $ref.
    static bool IsReference(const Json& j) {
        return j.is_object() && (j.contains("$ref") || j.contains("$asset"));
    }

    // Reads a numeric tuple from an array, or from an object whose keys are listed in `names`. An
    // array gives back as many numbers as it holds, while an object gives one for every name. The
    // colour [1, 0, 0] thus returns three values and the caller adds alpha, but {"r": 1, "g": 0,
    // "b": 0} returns four, the last being 1.
    std::vector<float> Numbers(const Json& j, std::size_t minCount, std::size_t maxCount, const char* names,
                               const TypeRef& type, const std::string& where) const {
        std::vector<float> out;
        if (j.is_array()) {
            if (j.size() < minCount || j.size() > maxCount)
                Fail(where, "expected " + type.Name() + " as an array of " + std::to_string(minCount) +
                                (minCount == maxCount ? "" : " or " + std::to_string(maxCount)) +
                                " numbers, got " + std::to_string(j.size()));
            for (const Json& e : j) {
                if (!e.is_number())
                    Fail(where, "expected numbers in " + type.Name() + ", got " + Describe(e));
                out.push_back(e.get<float>());
            }
            return out;
        }
        if (j.is_object()) {
            std::string keys = names;
            std::size_t count = 0;
            // Walks the comma-separated names. For "x,y", start 0 and end 1 give "x", then start 2
            // finds no comma and gives "y", after which the loop breaks. `count` is the position
            // of the current name, and positions below minCount are required.
            for (std::size_t start = 0; start < keys.size(); ++count) {
                std::size_t end = keys.find(',', start);
                std::string key =
                    keys.substr(start, end == std::string::npos ? std::string::npos : end - start);
                auto it = j.find(key);
                if (it == j.end()) {
                    if (count < minCount) Fail(where, type.Name() + " needs \"" + key + "\"");
                    out.push_back(count == 3 ? 1.0f : 0.0f);  // alpha defaults to 1
                } else {
                    if (!it->is_number()) Fail(where, type.Name() + "." + key + " must be a number");
                    out.push_back(it->get<float>());
                }
                if (end == std::string::npos) break;
                start = end + 1;
            }
            for (const auto& [k, v] : j.items())
                if (keys.find(k) == std::string::npos || k.find(',') != std::string::npos)
                    Fail(where, type.Name() + " has no component \"" + k + "\"");
            return out;
        }
        Fail(where, "expected " + type.Name() + " as an array or object, got " + Describe(j));
    }

    // Accepts six or eight hex digits after '#', with alpha staying 255 when only six are given.
    // For "#FF8000", i = 1 reads the characters at 3 and 4, '8' and '0', giving 8 * 16 + 0 = 128;
    // the result is about (1, 0.502, 0, 1). `out` is written only on success.
    static bool ParseHexColor(const std::string& s, Color& out) {
        if (s.size() != 7 && s.size() != 9) return false;
        if (s[0] != '#') return false;
        unsigned v[4] = {0, 0, 0, 255};
        for (std::size_t i = 0; i < (s.size() - 1) / 2; ++i) {
            unsigned byte = 0;
            for (int k = 0; k < 2; ++k) {
                char c = s[1 + i * 2 + k];
                int d = (c >= '0' && c <= '9')   ? c - '0'
                        : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                 : -1;
                if (d < 0) return false;
                byte = byte * 16 + static_cast<unsigned>(d);
            }
            v[i] = byte;
        }
        out = Color(v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f);
        return true;
    }

    // Turns one JSON value into a Value of the given type, calling itself for list elements, map
    // entries and fields of boxed values. References and null are handled before the switch,
    // because they are not tied to one kind. `where` grows with each level, so an error in a
    // nested value names its exact place.
    Value Convert(const Json& j, const TypeRef& type, const std::string& where) const {
        if (IsReference(j)) {
            // A list field also takes $asset, because the resolver receives the list type and may
            // supply the whole list. A $ref names a single object and so cannot stand for one.
            if (type.kind != TypeKind::Object && type.kind != TypeKind::Any && type.kind != TypeKind::Boxed &&
                !(type.kind == TypeKind::List && j.contains("$asset")))
                Fail(where, "expected " + type.Name() + ", got a reference");
            return Checked(Reference(j, type, where), type, where);
        }
        // Null becomes a nil value for any type, and Checked decides whether that type can hold
        // it.
        if (j.is_null()) return Checked(Value(), type, where);
        Value v;
        switch (type.kind) {
            case TypeKind::Any:
                v = Infer(j, where);
                break;
            case TypeKind::Bool:
                if (!j.is_boolean()) Fail(where, "expected true or false, got " + Describe(j));
                v = j.get<bool>();
                break;
            case TypeKind::Int:
                // This test is true for signed and unsigned JSON integers alike, so the next
                // branch sees only numbers written with a fraction or exponent, such as 3.0.
                if (j.is_number_integer())
                    v = j.get<std::int64_t>();
                else if (j.is_number_float())
                    v = j.get<double>();  // checked as a whole number below
                else
                    Fail(where, "expected a whole number, got " + Describe(j));
                break;
            case TypeKind::Float:
                if (!j.is_number()) Fail(where, "expected a number, got " + Describe(j));
                v = j.get<double>();
                break;
            case TypeKind::String:
                if (!j.is_string()) Fail(where, "expected a string, got " + Describe(j));
                v = j.get<std::string>();
                break;
            case TypeKind::Vector2: {
                auto n = Numbers(j, 2, 2, "x,y", type, where);
                v = Vector2(n[0], n[1]);
                break;
            }
            case TypeKind::Vector3: {
                auto n = Numbers(j, 3, 3, "x,y,z", type, where);
                v = Vector3(n[0], n[1], n[2]);
                break;
            }
            case TypeKind::Vector4: {
                auto n = Numbers(j, 4, 4, "x,y,z,w", type, where);
                v = Vector4(n[0], n[1], n[2], n[3]);
                break;
            }
            case TypeKind::Vector2Int: {
                auto n = WholeNumbers(j, 2, type, where);
                v = Vector2Int(n[0], n[1]);
                break;
            }
            case TypeKind::Vector3Int: {
                auto n = WholeNumbers(j, 3, type, where);
                v = Vector3Int(n[0], n[1], n[2]);
                break;
            }
            case TypeKind::Quaternion: {
                // A rotation can be written as {"euler": [x, y, z]} or as its four raw components.
                // The angles are read with Vector3's type, so a wrong count is reported against
                // three numbers instead of four.
                if (j.is_object() && j.contains("euler")) {
                    CheckOnly(j, where, {"euler"});
                    auto n = Numbers(j["euler"], 3, 3, "x,y,z", *TypeOf<Vector3>(), where);
                    v = Quaternion::Euler(n[0], n[1], n[2]);
                } else {
                    auto n = Numbers(j, 4, 4, "x,y,z,w", type, where);
                    v = Quaternion(n[0], n[1], n[2], n[3]);
                }
                break;
            }
            case TypeKind::Color: {
                Color c;
                if (j.is_string()) {
                    if (!ParseHexColor(j.get<std::string>(), c))
                        Fail(where, "expected a colour as \"#RRGGBB\" or \"#RRGGBBAA\", got \"" +
                                        j.get<std::string>() + "\"");
                } else {
                    auto n = Numbers(j, 3, 4, "r,g,b,a", type, where);
                    c = Color(n[0], n[1], n[2], n.size() > 3 ? n[3] : 1.0f);
                }
                v = c;
                break;
            }
            case TypeKind::Rect: {
                auto n = Numbers(j, 4, 4, "x,y,width,height", type, where);
                v = Rect(n[0], n[1], n[2], n[3]);
                break;
            }
            case TypeKind::Enum: {
                if (j.is_string()) {
                    // A type without enum information gives null here: every member name then
                    // fails, with no list of members in the message. Numbers are passed on without
                    // being looked up among the members.
                    const EnumInfo* e = type.Enum();
                    auto value = e ? e->ValueOf(j.get<std::string>()) : std::nullopt;
                    if (!value) {
                        std::string names;
                        if (e)
                            for (const auto& [n, x] : e->members) names += (names.empty() ? "" : ", ") + n;
                        Fail(where, type.Name() + " has no member \"" + j.get<std::string>() + "\"" +
                                        (names.empty() ? "" : " (members: " + names + ")"));
                    }
                    v = Value::Enum(*value, e);
                } else if (j.is_number_integer()) {
                    v = Value::Enum(j.get<std::int64_t>(), type.Enum());
                } else {
                    Fail(where,
                         "expected a member name or number of " + type.Name() + ", got " + Describe(j));
                }
                break;
            }
            case TypeKind::List: {
                if (!j.is_array()) Fail(where, "expected an array, got " + Describe(j));
                ValueList list;
                for (std::size_t i = 0; i < j.size(); ++i)
                    list.push_back(Convert(j[i], *type.element, where + "[" + std::to_string(i) + "]"));
                v = std::move(list);
                break;
            }
            case TypeKind::Map: {
                if (!j.is_object()) Fail(where, "expected an object, got " + Describe(j));
                ValueMap map;
                for (const auto& [k, e] : j.items())
                    map.emplace(k, Convert(e, *type.element, where + "." + k));
                v = std::move(map);
                break;
            }
            case TypeKind::Boxed: {
                // A boxed value is filled field by field, so its type must be able to make a
                // default instance to start from.
                const TypeInfo* info = type.Info();
                if (!info || !info->makeDefault) Fail(where, type.Name() + " cannot be read from a file");
                if (!j.is_object())
                    Fail(where, "expected " + info->name + " as an object of fields, got " + Describe(j));
                // Starting from the default means that fields absent from the file keep their
                // default values. Each one present is converted to its own property type and
                // written into `v`.
                v = info->makeDefault();
                for (const auto& [k, e] : j.items()) {
                    const PropertyInfo* p = info->FindProperty(k);
                    if (!p || p->isStatic || !p->CanWrite())
                        Fail(where, info->name + " has no writable field \"" + k + "\"");
                    p->Set(v, Convert(e, *p->type, where + "." + k));
                }
                break;
            }
            // Reached only by plain values, since references and null have already returned above.
            case TypeKind::Object:
                Fail(where,
                     "expected a reference {\"$ref\": path} or {\"$asset\": address}, got " + Describe(j));
            default:
                Fail(where, type.Name() + " cannot be set from a file");
        }
        return Checked(std::move(v), type, where);
    }

    // Stricter than Numbers: there is no object form and no conversion from floating point, so
    // both {"x": 1, "y": 2} and [1, 2.0] are refused for a Vector2Int.
    std::vector<int> WholeNumbers(const Json& j, std::size_t count, const TypeRef& type,
                                  const std::string& where) const {
        if (!j.is_array() || j.size() != count)
            Fail(where,
                 "expected " + type.Name() + " as an array of " + std::to_string(count) + " whole numbers");
        std::vector<int> out;
        for (const Json& e : j) {
            if (!e.is_number_integer())
                Fail(where, "expected whole numbers in " + type.Name() + ", got " + Describe(e));
            out.push_back(e.get<int>());
        }
        return out;
    }

    // Chooses the type from the JSON itself, for fields that declare none. Arrays and objects go
    // back through Convert as a list or map of values, so references nested inside them are still
    // resolved.
    Value Infer(const Json& j, const std::string& where) const {
        switch (j.type()) {
            case Json::value_t::boolean:
                return j.get<bool>();
            case Json::value_t::number_integer:
            case Json::value_t::number_unsigned:
                return j.get<std::int64_t>();
            case Json::value_t::number_float:
                return j.get<double>();
            case Json::value_t::string:
                return j.get<std::string>();
            case Json::value_t::array:
                return Convert(j, *TypeOf<std::vector<Value>>(), where);
            case Json::value_t::object:
                return Convert(j, *TypeOf<ValueMap>(), where);
            default:
                return Value();
        }
    }

    // The last gate for every converted value, including references and null. A negative score
    // means the value does not fit the type, and the type words the message.
    Value Checked(Value v, const TypeRef& type, const std::string& where) const {
        if (type.Score(v) < 0) Fail(where, type.Mismatch(v));
        return v;
    }

    // Writes every key of `values` to a property of `type` on `self`.
    void SetProperties(Object* self, const TypeInfo& type, const Json& values,
                       const std::string& where) const {
        // ordered_json keeps the order of the file, so properties are set in the order they are
        // written there. That matters when one setter changes what another works on.
        for (const auto& [key, j] : values.items()) {
            std::string fw = where + ": field \"" + key + "\"";
            const PropertyInfo* p = type.FindProperty(key);
            // Static properties are refused because they belong to the type, not to the object
            // being loaded.
            if (!p || p->isStatic) Fail(fw, type.name + " has no field or property \"" + key + "\"");
            if (!p->CanWrite()) Fail(fw, type.name + "." + key + " is read-only");
            Value v = Convert(j, *p->type, fw);
            // Setters can still reject a converted value; rethrowing through Fail adds the file,
            // object and field to the message.
            try {
                p->Set(self, v);
            } catch (const ReflectError& e) {
                Fail(fw, e.what());
            }
        }
    }

    // Works in three passes: create, assign, deactivate. The order lets a field refer to an object
    // or component that appears later in the file.
    void Run(bool asTemplates) {
        const auto& nodes = data.nodes;
        // Null entries let DestroyAll tell which roots were already created when the first pass
        // fails halfway.
        objects.assign(nodes.size(), nullptr);
        components.assign(nodes.size(), {});
        // Objects and components.
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const auto& n = nodes[i];
            SceneObject* go;
            // Parents come before children in `nodes`, so objects[n.parent] is already set. Only
            // roots are created as templates; their descendants are created beneath them in the
            // ordinary way.
            if (n.parent < 0)
                go = asTemplates ? SceneObject::CreateTemplate(n.name, n.rect)
                                 : SceneObject::CreateObject(n.name, nullptr, n.rect);
            else
                go = SceneObject::CreateObject(n.name, &objects[n.parent]->transform(), n.rect);
            objects[i] = go;
            if (!n.json->contains("components")) continue;
            const Json& comps = (*n.json)["components"];
            for (std::size_t c = 0; c < comps.size(); ++c) {
                std::string type = comps[c]["type"].get<std::string>();
                std::string where = n.path + ": component " + std::to_string(c) + " (" + type + ")";
                const TypeInfo* info = TypeRegistry::Instance().Find(type);
                // An object already has its transform, so listing one as a component is refused,
                // for Transform and types derived from it. Testing this first gives a message that
                // names the right key.
                if (info && info->isObject && info->IsA(*TypeRegistry::Instance().Find<Transform>()))
                    Fail(where, "transforms are given with \"transform\" or \"rectTransform\"");
                if (!info || !info->isComponent) Fail(where, "unknown component type \"" + type + "\"");
                Component* added = go->AddComponent(type);
                if (!added) Fail(where, "could not add a " + type);
                components[i].push_back(added);
            }
        }
        // Values, now that every reference target exists.
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const auto& n = nodes[i];
            const Json& j = *n.json;
            SceneObject* go = objects[i];
            if (j.contains("layer")) go->SetLayer(j["layer"].get<int>());
            if (j.contains("tag")) go->SetTag(j["tag"].get<std::string>());
            const char* tkey = n.rect ? "rectTransform" : "transform";
            if (j.contains(tkey)) {
                const TypeInfo* tt = TypeRegistry::Instance().Find(n.rect ? "RectTransform" : "Transform");
                SetProperties(&go->transform(), *tt, j[tkey], n.path + ": " + tkey);
            }
            if (!j.contains("components")) continue;
            const Json& comps = j["components"];
            for (std::size_t c = 0; c < comps.size(); ++c) {
                // A component without "fields" keeps the values it was created with.
                if (!comps[c].contains("fields")) continue;
                Component* comp = components[i][c];
                const TypeInfo* info = TypeRegistry::Instance().TypeOf(comp);
                std::string where = n.path + ": component " + std::to_string(c) + " (" +
                                    comps[c]["type"].get<std::string>() + ")";
                SetProperties(comp, *info, comps[c]["fields"], where);
            }
        }
        // Objects are switched off only after all values are set, so setters run on them in the
        // state they were created in. A true or absent "active" changes nothing.
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].json->contains("active") && !(*nodes[i].json)["active"].get<bool>())
                objects[i]->SetActive(false);
    }

    // Clears up after a failed Run. Only roots are destroyed directly, because every other object
    // was created under a root's transform; roots not reached yet are null and skipped.
    void DestroyAll() {
        for (std::size_t i = 0; i < data.nodes.size(); ++i)
            if (data.nodes[i].parent < 0 && objects[i]) Object::DestroyImmediate(objects[i]);
    }
};

}  // namespace

SceneFile::SceneFile(std::shared_ptr<const Data> data) : m_Data(std::move(data)) {}
SceneFile::SceneFile(SceneFile&&) noexcept = default;
SceneFile& SceneFile::operator=(SceneFile&&) noexcept = default;
SceneFile::~SceneFile() = default;

SceneFile SceneFile::Parse(std::string_view json, std::string sourceName) {
    auto data = std::make_shared<Data>();
    // Set before anything can fail, because Fail puts it at the front of each message.
    data->source = std::move(sourceName);
    JsonReader::Error error;
    auto parsed = JsonReader::Parse<Json>(json, &error);
    if (!parsed) data->Fail("", "not valid JSON at " + error.ToString());
    // The document must be in its final place before AddNode runs, since the nodes keep pointers
    // into it.
    data->json = std::move(*parsed);
    const Json& j = data->json;
    if (!j.is_object()) data->Fail("", "the file must hold a JSON object, got " + Describe(j));
    auto format = j.find("format");
    if (format == j.end() || !format->is_string())
        data->Fail("",
                   std::string("\"format\" must be \"") + kSceneFormat + "\" or \"" + kTemplateFormat + "\"");
    if (*format == kSceneFormat)
        data->kind = Kind::Scene;
    else if (*format == kTemplateFormat)
        data->kind = Kind::Template;
    else
        data->Fail("", "unknown format \"" + format->get<std::string>() + "\"");
    auto version = j.find("version");
    if (version == j.end() || !version->is_number_integer() || version->get<int>() != kVersion)
        data->Fail("", "\"version\" must be " + std::to_string(kVersion));
    // A scene holds a list of roots, which may be empty, while a template holds exactly one. Each
    // form rejects the other's key as unknown.
    if (data->kind == Kind::Scene) {
        data->CheckKeys(j, "", {"format", "version", "objects"});
        if (!j.contains("objects") || !j["objects"].is_array())
            data->Fail("", "\"objects\" must be an array");
        for (std::size_t i = 0; i < j["objects"].size(); ++i)
            data->AddNode(j["objects"][i], -1, "objects[" + std::to_string(i) + "]");
    } else {
        data->CheckKeys(j, "", {"format", "version", "root"});
        if (!j.contains("root")) data->Fail("", "a template needs \"root\"");
        data->AddNode(j["root"], -1, "root");
    }
    return SceneFile(std::move(data));
}

// Binary mode hands the bytes to the parser without newline translation. Only the file name goes
// on as the source name, so parse errors omit the folder, while a file that cannot be opened is
// reported with its full path.
SceneFile SceneFile::Load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SceneFileError(path.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path.filename().string());
}

SceneFile::Kind SceneFile::kind() const {
    return m_Data->kind;
}
const std::string& SceneFile::sourceName() const {
    return m_Data->source;
}

// Keeps file order and repeated names, so its size is also the number of roots, which
// BuildTemplate relies on.
std::vector<std::string> SceneFile::RootNames() const {
    std::vector<std::string> out;
    for (const auto& n : m_Data->nodes)
        if (n.parent < 0) out.push_back(n.name);
    return out;
}

// Gives either all roots, in file order, or an exception with the created roots destroyed again.
// Catching everything matters because component code called during the build may throw types of
// its own.
std::vector<SceneObject*> SceneFile::Build(bool asTemplates) const {
    // The `struct` keyword is needed because inside this member function the name Build means the
    // function.
    struct Build b {
        *m_Data, {}, {}
    };
    try {
        b.Run(asTemplates);
    } catch (...) {
        b.DestroyAll();
        throw;
    }
    std::vector<SceneObject*> roots;
    for (std::size_t i = 0; i < m_Data->nodes.size(); ++i)
        if (m_Data->nodes[i].parent < 0) roots.push_back(b.objects[i]);
    return roots;
}

// Counts the roots before building, so a wrong count creates nothing and front() always has an
// element. The file's kind is not tested: a scene with a single root passes too.
SceneObject* SceneFile::BuildTemplate() const {
    if (RootNames().size() != 1)
        throw SceneFileError(m_Data->source + ": a template needs exactly one root object, the file has " +
                             std::to_string(RootNames().size()));
    return Build(true).front();
}

std::vector<SceneObject*> SceneFile::BuildTemplates() const {
    return Build(true);
}
std::vector<SceneObject*> SceneFile::BuildRoots() const {
    return Build(false);
}

// Builds temporary templates, clones each under `parent` and destroys the template again. A clone
// that comes back null is left out, so the result can be shorter than RootNames.
std::vector<SceneObject*> SceneFile::Instantiate(Transform* parent) const {
    std::vector<SceneObject*> templates = Build(true);
    std::vector<SceneObject*> out;
    for (SceneObject* t : templates) {
        SceneObject* clone = Object::Instantiate(*t, parent, false);
        if (clone) {
            clone->SetName(t->name());  // the file's names, not "(Clone)"
            out.push_back(clone);
        }
        Object::DestroyImmediate(t);
    }
    return out;
}

// Replaces the resolver for every file, including those already parsed, because it is looked up
// whenever a reference is converted. An empty function removes it.
void SceneFile::SetAssetResolver(AssetResolver resolver) {
    Resolver() = std::move(resolver);
}
const AssetResolver& SceneFile::assetResolver() {
    return Resolver();
}

// The file is opened when the source runs, not when it is registered. Later edits are therefore
// picked up, and a missing file shows only then. The path is captured by value because the
// callback outlives this call.
void SceneFile::RegisterSceneSource(const std::string& sceneName, const std::filesystem::path& file) {
    RegisterSceneSource(
        sceneName,
        [file] {
            std::ifstream in(file, std::ios::binary);
            if (!in) throw SceneFileError(file.string() + ": cannot be read");
            std::ostringstream text;
            text << in.rdbuf();
            return text.str();
        },
        file.filename().string());
}

void SceneFile::RegisterSceneSource(const std::string& sceneName, std::function<std::string()> readJson,
                                    std::string sourceName) {
    // Reads, parses and builds afresh on every call. Standard exceptions stop here: they are
    // logged and reported to the scene manager as false.
    SceneManager::RegisterSceneSource(sceneName, [readJson = std::move(readJson), sourceName](Scene&) {
        try {
            SceneFile file = Parse(readJson(), sourceName);
            // The kind has to be tested here because BuildRoots would build a template file as
            // ordinary objects without complaint.
            if (file.kind() != Kind::Scene) throw SceneFileError(sourceName + ": is a template, not a scene");
            file.BuildRoots();
            return true;
        } catch (const std::exception& e) {
            Log::Error(e.what());
            return false;
        }
    });
}

// `name` serves as the source name in messages. Parse and build errors come back as an error
// status, and by then Build has already destroyed any roots it had made.
Result<SceneObject*> SceneFile::ReadTemplate(std::string_view json, const std::string& name) {
    try {
        SceneObject* templ = Parse(json, name).BuildTemplate();
        if (!templ) return Status::Error("template " + name + ": nothing was built");
        return templ;
    } catch (const std::exception& e) {
        return Status::Error(e.what());
    }
}

// Same pattern as the registered scene source, but the failure text is returned to the caller
// instead of being logged.
Status SceneFile::ReadScene(std::string_view json, Scene& /*scene*/) {
    try {
        SceneFile file = Parse(json, "scene");
        if (file.kind() != Kind::Scene) throw SceneFileError("scene: is a template, not a scene");
        file.BuildRoots();
        return Status::Ok();
    } catch (const std::exception& e) {
        return Status::Error(e.what());
    }
}

}  // namespace platform
