#pragma once
// Registers the script face of the classes of src/platform/graphics, after the modules it builds on.
// Runs once however often it is called; call it before the first type lookup (docs/registration.md).

namespace platform {

void RegisterPlatformGraphicsModule();

}  // namespace platform
