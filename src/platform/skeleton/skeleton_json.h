#pragma once
// Reads and validates skeleton data from our JSON format (docs/skeleton-format.md). Every refusal names the
// file and the item: an unknown parent bone, a parent cycle, a region missing from the atlas, a NaN or
// infinite number, a timeline for a bone or slot that does not exist, keys out of order, bad curves.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"
#include "platform/skeleton/skeleton_data.h"

namespace platform {

class SkeletonJson {
public:
    // `file` names the document in errors. `regions` are the entries of the atlas the document names
    // ("skeleton.atlas"); null skips the region check (the caller has no atlas to hand).
    static Result<std::shared_ptr<const SkeletonData>> Parse(std::string_view json, const std::string& file,
                                                             const std::vector<std::string>* regions);
    // The atlas sheet the document names, without validating the rest; empty when none.
    static std::string AtlasOf(std::string_view json);
};

}  // namespace platform
