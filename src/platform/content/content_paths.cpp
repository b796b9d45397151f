/*
 * String checks and path arithmetic for names, paths and URLs; nothing here touches the disk. The
 * checks answer yes or no without repairing their input, and HasUrlScheme decides for the two
 * splitting functions whether '?' and '#' end the path or belong to a file name.
 */
#include "platform/content/content_paths.h"

namespace platform {

bool IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    if (path.size() >= 2 && path[1] == ':') return false;  // "C:..." drive letters
    std::size_t start = 0;
    // The bound is inclusive so that a trailing slash is noticed: for "a/" the second pass starts
    // at 2, the size, finds an empty segment and refuses the path.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view seg = path.substr(start, end - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        start = end + 1;
    }
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7f || c == '\\') return false;
    }
    return true;
}

bool IsValidBundleName(std::string_view name) {
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool HasUrlScheme(std::string_view id) {
    std::size_t colon = id.find("://");
    if (colon == std::string_view::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        char c = id[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) return false;
    }
    return true;
}

std::string ResolveBeside(std::string_view base, std::string_view relative) {
    std::size_t cut = base.find_first_of("?#");
    if (HasUrlScheme(base) && cut != std::string_view::npos) base = base.substr(0, cut);
    std::size_t slash = base.rfind('/');
    if (slash == std::string_view::npos) return std::string(relative);
    std::string out(base.substr(0, slash + 1));
    out += relative;
    return out;
}

std::string_view LastSegment(std::string_view s) {
    if (HasUrlScheme(s)) {
        std::size_t cut = s.find_first_of("?#");
        if (cut != std::string_view::npos) s = s.substr(0, cut);
    }
    std::size_t slash = s.rfind('/');
    return slash == std::string_view::npos ? s : s.substr(slash + 1);
}

}  // namespace platform
