// Scene and template files arrive in downloaded bundles: reading one never crashes, every refusal is a
// SceneFileError that says why, and a failed build leaves no object behind.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/core/object.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/reflect/reflect_module.h"
#include "platform/reflect/type_builder.h"
#include "platform/scene_io/scene_file.h"

namespace {

enum class Kind { A = 0, B = 1 };

// Gives the reader one field of each shape to fill from the input: numbers, text, structs, an
// enum, a reference to a transform, a list of objects and a map with 8-bit values.
class Fields : public platform::Behaviour {
public:
    int count = 0;
    float speed = 0;
    std::string label;
    platform::Color tint;
    platform::Quaternion turn;
    Kind kind = Kind::A;
    platform::Transform* target = nullptr;
    std::vector<platform::SceneObject*> list;
    std::map<std::string, std::int8_t> small;
};

void RegisterFuzzClasses() {
    platform::Register<Fields>("Fields")
        .Base<platform::Behaviour>()
        .Field("count", &Fields::count)
        .Field("speed", &Fields::speed)
        .Field("label", &Fields::label)
        .Field("tint", &Fields::tint)
        .Field("turn", &Fields::turn)
        .Field("kind", &Fields::kind)
        .Field("target", &Fields::target)
        .Field("list", &Fields::list)
        .Field("small", &Fields::small)
        .Enum<Kind>("Kind", {{"A", 0}, {"B", 1}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The fuzzer calls this function many times in one process, so the static makes registration
    // run once. The platform's classes go in before Fields, which names Behaviour as its base.
    static const bool registered = [] {
        platform::RegisterPlatformReflectModule();
        platform::RunRegistration(&RegisterFuzzClasses);
        return true;
    }();
    (void)registered;
    // Lives across inputs, which is why the object count is compared with its value before the
    // parse and not with zero.
    static platform::World world;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t before = world.objectCount();
    try {
        platform::SceneFile file = platform::SceneFile::Parse(text, "fuzz.json");
        // Roots are destroyed at once, so a successful build must also bring the count back to
        // where it started.
        for (platform::SceneObject* root : file.BuildTemplates()) platform::Object::DestroyImmediate(root);
    } catch (const platform::SceneFileError& e) {
        // A message no longer than the 11-character prefix gives no reason. Any other exception
        // type is not caught here and ends the run.
        if (std::string_view(e.what()).size() <= std::string_view("fuzz.json: ").size()) std::abort();
    }
    if (world.objectCount() != before) std::abort();
    return 0;
}
