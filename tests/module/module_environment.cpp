// The host loads the module once per process: ext_main runs once, before any
// box of the class is made.
#include <gtest/gtest.h>

#include "meter.h"

namespace {

class ModuleEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Whether the one run of ext_main made the class.
        static const bool loaded = [] {
            ext_main(nullptr);
            return meter_class != nullptr;
        }();
        ASSERT_TRUE(loaded);
        ASSERT_NE(meter_class, nullptr);
    }
};

[[maybe_unused]] ::testing::Environment* const module_environment =
    ::testing::AddGlobalTestEnvironment(new ModuleEnvironment);

}  // namespace
