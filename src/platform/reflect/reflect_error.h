#pragma once
// Errors of the type registry: unknown members, wrong argument counts or types, failed conversions.
#include <stdexcept>
#include <string>

namespace platform {

class ReflectError : public std::runtime_error {
public:
    explicit ReflectError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace platform
