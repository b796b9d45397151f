// gameshell lua-api / lua-stubs: the script-facing API from the type registry, as Markdown or as
// annotation stubs for Lua editors.
#include <fstream>
#include <iostream>
#include <string>

#include "gameshell_command.h"
#include "platform/lua/lua_api_doc.h"

namespace {

// An empty path means standard output. The file is opened in binary mode so line ends are written
// unchanged on every platform, and an existing file is replaced.
void Emit(const std::string& path, void (*write)(std::ostream&)) {
    if (path.empty()) {
        write(std::cout);
        return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw GameshellError("cannot write " + path);
    write(out);
    // Closing flushes the buffer, so a late write error such as a full disk shows in the stream
    // state only after this call.
    out.close();
    if (!out) throw GameshellError("cannot write " + path);
}

// Shared by both commands, which differ only in name, help text and the writer function.
void AddCommand(CLI::App& app, int& exitCode, const char* name, const char* help,
                void (*write)(std::ostream&)) {
    auto* sub = app.add_subcommand(name, help);
    // The callback's copy of the pointer keeps the string alive until parsing fills it in and runs
    // the command.
    auto path = std::make_shared<std::string>();
    sub->add_option("-o,--output", *path, "write to this file instead of standard output");
    sub->callback([path, write, &exitCode] {
        Emit(*path, write);
        exitCode = 0;
    });
}

const GameshellCommandRegistration kLuaApi{"lua-api", [](CLI::App& app, int& exitCode) {
                                               AddCommand(app, exitCode, "lua-api",
                                                          "print the script-facing API as Markdown",
                                                          &platform::WriteLuaApiMarkdown);
                                           }};

const GameshellCommandRegistration kLuaStubs{
    "lua-stubs", [](CLI::App& app, int& exitCode) {
        AddCommand(app, exitCode, "lua-stubs", "print annotation stubs of the script API for Lua editors",
                   &platform::WriteLuaStubs);
    }};

}  // namespace
