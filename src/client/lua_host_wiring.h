#pragma once
// Fills the Lua host's links (LuaHostLinks) with the parts of the program built above it: the boot object's
// UI root, the installed version and the version the update scene found on the CDN. Called by the boot
// object before it creates the Lua system; the host itself never looks them up.
void ConnectLuaHostLinks();
