#pragma once
// The libsndfile functions the audio module calls, resolved from the library opened at the first need
// rather than linked: libsndfile brings FLAC, Vorbis, Opus, MP3 and their dependencies with it, which a
// start that plays no sound need not load. Opened on a worker from the second frame of an engine's world,
// or by the first clip or WAV file when that comes earlier.
#include <sndfile.h>

#include <string>

#include "platform/core/shared_library.h"
#include "platform/core/status.h"

namespace platform::sndfile {

// The run-time library of the -dev package the build compiles against.
inline constexpr const char* kLibrary = "libsndfile.so.1";

struct Api {
    decltype(&::sf_open) open = nullptr;
    decltype(&::sf_open_virtual) openVirtual = nullptr;
    decltype(&::sf_close) close = nullptr;
    decltype(&::sf_readf_float) readfFloat = nullptr;
    decltype(&::sf_writef_float) writefFloat = nullptr;
    decltype(&::sf_seek) seek = nullptr;
    decltype(&::sf_strerror) strerror = nullptr;
    decltype(&::sf_command) command = nullptr;

    SharedLibrary library;
};

// Starts loading on a worker thread and returns at once.
void Preload();

// The table, loaded at the first call (once per process and library name, any thread), waiting for a
// load under way. The error says what could not be loaded ("libsndfile.so.1: <why>") and is kept.
Result<const Api*> Load();

// Which library Load opens from now on (kLibrary unless changed): tests name one that does not exist.
void SetLibrary(std::string library);

}  // namespace platform::sndfile
