#pragma once
// A shared library opened at run time (dlopen) and closed with its owner. The heavy libraries (libcurl,
// SDL2) are opened on first use instead of at exec, so a program that never draws a window or makes a
// request never pays for loading and relocating them and their dependencies.
#include <string>
#include <utility>

#include "platform/core/status.h"

namespace platform {

class SharedLibrary {
public:
    enum class Unload { OnClose, Never };

    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Opens `name` (a soname such as "libcurl.so.4", or a path) with every symbol bound now, so a missing
    // one shows here and not in the middle of a call. Unload::Never keeps the code mapped after the close,
    // for libraries that leave handlers or threads behind. Errors read "libcurl.so.4: <why>".
    static Result<SharedLibrary> Open(const std::string& name, Unload unload = Unload::OnClose);

    // The address of `symbol`, or "libcurl.so.4: <why>".
    Result<void*> Symbol(const char* symbol) const;

    // Sets `function` to `symbol`'s address, typed as the caller declares it.
    template <class F>
    Status Resolve(F& function, const char* symbol) const {
        Result<void*> address = Symbol(symbol);
        if (!address) return address.status();
        function = reinterpret_cast<F>(*address);
        return Status::Ok();
    }

    const std::string& name() const { return m_Name; }
    bool isOpen() const { return m_Handle != nullptr; }

private:
    SharedLibrary(std::string name, void* handle) : m_Name(std::move(name)), m_Handle(handle) {}
    void Close();

    std::string m_Name;
    void* m_Handle = nullptr;
};

}  // namespace platform
