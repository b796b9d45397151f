#pragma once
// The files `gameshell-pack new` writes, compiled into the tool from new_template/ and the demo's
// application folder (its scenes and built-in resources).
#include <string_view>
#include <vector>

struct TemplateFile {
    std::string_view path;  // relative to the new game's folder, '/'-separated
    std::string_view data;
};

const std::vector<TemplateFile>& NewTemplateFiles();
