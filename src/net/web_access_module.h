#pragma once
// Registers the script face of web access (src/net's gs_net_web), after the modules it builds on.
// Runs once however often it is called; call it before the first type lookup (docs/registration.md).

void RegisterNetWebModule();
