#pragma once
// Runs a module's type registration once before the first test of a program, for programs whose tests
// reach the registry from many fixtures:
//   const auto* const kTypes = ::testing::AddGlobalTestEnvironment(new testsupport::Registration(&RegisterMapModule));
#include <gtest/gtest.h>

namespace testsupport {

class Registration : public ::testing::Environment {
public:
    explicit Registration(void (*registerModule)()) : m_Register(registerModule) {}
    void SetUp() override { m_Register(); }

private:
    void (*m_Register)();
};

}  // namespace testsupport
