#pragma once

#include <cstdio>
#include <cstdlib>

// A broken expectation ends the run with the condition and its place, so the
// fuzzer keeps the input as a crash and the replay program fails.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
