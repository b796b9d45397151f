#include "platform/audio/sndfile_api.h"

#include "platform/core/library_loads.h"

namespace platform::sndfile {
namespace {

Result<Api> Open(const std::string& name) {
    Result<SharedLibrary> library = SharedLibrary::Open(name, SharedLibrary::Unload::Never);
    if (!library) return library.status();
    Api api;
    const SharedLibrary& lib = *library;
    for (Status s : {lib.Resolve(api.open, "sf_open"), lib.Resolve(api.openVirtual, "sf_open_virtual"),
                     lib.Resolve(api.close, "sf_close"), lib.Resolve(api.readfFloat, "sf_readf_float"),
                     lib.Resolve(api.writefFloat, "sf_writef_float"), lib.Resolve(api.seek, "sf_seek"),
                     lib.Resolve(api.strerror, "sf_strerror"), lib.Resolve(api.command, "sf_command")}) {
        if (!s) return s;
    }
    api.library = std::move(*library);
    return api;
}

LibraryLoads<Api>& TheLoads() {
    // Never destroyed: clips and sinks made through the table may live in statics whose destructors run
    // at exit in no order relative to this, and the library stays mapped anyway.
    static LibraryLoads<Api>* const loads = new LibraryLoads<Api>(kLibrary, &Open);
    return *loads;
}

}  // namespace

void Preload() {
    TheLoads().Preload();
}

Result<const Api*> Load() {
    return TheLoads().Load();
}

void SetLibrary(std::string library) {
    TheLoads().SetLibrary(std::move(library));
}

}  // namespace platform::sndfile
