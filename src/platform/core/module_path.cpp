#include "platform/core/module_path.h"

#include <dlfcn.h>
#include <link.h>

#include <system_error>

namespace platform {

namespace fs = std::filesystem;

fs::path ModuleDirectory(const void* address) {
    Dl_info info{};
    link_map* map = nullptr;
    std::error_code ec;
    // Code linked into the program itself is named by argv[0], which may be relative or found on PATH:
    // the kernel's link is the program's real file.
    if (address && dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) != 0 && map &&
        map->l_name && *map->l_name && info.dli_fname && *info.dli_fname) {
        fs::path file = fs::weakly_canonical(fs::path(info.dli_fname), ec);
        if (!ec && file.has_parent_path()) return file.parent_path();
    }
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

fs::path FirstExisting(const fs::path& base, std::initializer_list<fs::path> candidates) {
    fs::path first;
    for (const fs::path& c : candidates) {
        fs::path full = c.is_absolute() || base.empty() ? c : base / c;
        if (first.empty()) first = full;
        std::error_code ec;
        if (fs::exists(full, ec)) return full.lexically_normal();
    }
    return first.lexically_normal();
}

}  // namespace platform
