// Every kept fuzz case (seeds and the inputs that once broke a reader) read
// again through its reader's checks, in the sanitizer build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "checks.hpp"

namespace fs = std::filesystem;

TEST(FuzzCases, EveryKeptCaseHoldsItsReadersChecks) {
    for (const auto& target : fuzz_checks::targets()) {
        const fs::path dir = fs::path(KELVORA_SOURCE_DIR) / "fuzz" / "corpus" / target.name;
        ASSERT_TRUE(fs::is_directory(dir) && !fs::is_empty(dir)) << dir;
        for (const auto& entry : fs::directory_iterator(dir)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            SCOPED_TRACE(entry.path().string());
            EXPECT_EQ(target.check(bytes.str()), "");
        }
    }
}
