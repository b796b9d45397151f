#pragma once
// Registers the script face of the client's own classes, after every module it puts together, after the
// modules it builds on. Runs once however often it is called; call it before the first type lookup
// (docs/registration.md).

void RegisterClientModule();
