#include "platform/core/shared_library.h"

#include <dlfcn.h>

namespace platform {
namespace {

// The loader's text is kept whole after the name asked for: it says what the loader found (no such
// file, a missing dependency, a wrong architecture, an undefined symbol).
Status LoaderError(const std::string& name, const char* fallback) {
    const char* why = dlerror();
    return Status::Error(name + ": " + (why ? why : fallback));
}

}  // namespace

SharedLibrary::~SharedLibrary() {
    Close();
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : m_Name(std::move(other.m_Name)), m_Handle(std::exchange(other.m_Handle, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        Close();
        m_Name = std::move(other.m_Name);
        m_Handle = std::exchange(other.m_Handle, nullptr);
    }
    return *this;
}

void SharedLibrary::Close() {
    if (m_Handle) dlclose(m_Handle);
    m_Handle = nullptr;
}

Result<SharedLibrary> SharedLibrary::Open(const std::string& name, Unload unload) {
    if (name.empty()) return Status::Error("(no library named): nothing to load");
    int flags = RTLD_NOW | RTLD_LOCAL;
    if (unload == Unload::Never) flags |= RTLD_NODELETE;
    dlerror();
    void* handle = dlopen(name.c_str(), flags);
    if (!handle) return LoaderError(name, "cannot be loaded");
    return SharedLibrary(name, handle);
}

Result<void*> SharedLibrary::Symbol(const char* symbol) const {
    if (!m_Handle) return Status::Error(m_Name + ": not loaded");
    dlerror();
    void* address = dlsym(m_Handle, symbol);
    // Only dlerror tells a failure from a symbol whose value is null, which no caller here can use either.
    if (!address) return LoaderError(m_Name, (std::string(symbol) + " is null").c_str());
    return address;
}

}  // namespace platform
