// The link between the digest runs of the tests (GameDigest.h) and their
// golden files: TestEnvironment.cpp installs the hooks in every test program.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

// What a finished run hands to the golden check.
struct DigestRunResult {
    int index = -1;            // creation order within the test
    int frames = 0;
    std::uint64_t hash = 0;
    std::uint64_t input = 0;   // hash of the input file, 0 for none
    std::string last;          // the last frame's digest, as text
};

struct DigestRunHooks {
    int (*start)() = nullptr;  // a run begins in the current test: its index
    void (*finish)(const DigestRunResult&) = nullptr;
};
inline DigestRunHooks g_digestRunHooks;

}  // namespace sim
