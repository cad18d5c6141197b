/*
 * Defines the macro that turns a check function into the entry point libFuzzer calls with each
 * input. A non-empty answer goes to stderr, and abort() makes libFuzzer report that input as a
 * crash.
 */
#pragma once
// One libFuzzer entry per reader: runs its check and stops on a broken one.
#include <cstdio>
#include <cstdlib>

#include "checks.hpp"

// The argument must name a function in fuzz_checks. Expand it once per program, since the extern
// "C" name is fixed.
#define KELVORA_FUZZ_TARGET(check)                                                        \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {             \
        const std::string broken =                                                        \
            fuzz_checks::check(std::string_view(reinterpret_cast<const char*>(data), size)); \
        if (!broken.empty()) {                                                            \
            std::fprintf(stderr, "check failed: %s\n", broken.c_str());                   \
            std::abort();                                                                 \
        }                                                                                 \
        return 0;                                                                         \
    }
