#pragma once
// Registers the script face of the classes of src/platform/audio, after the modules it builds on.
// Runs once however often it is called; call it before the first type lookup (docs/registration.md).

namespace platform {

void RegisterPlatformAudioModule();

}  // namespace platform
