// libFuzzer target: the real read-and-solve path of linestrike, run in-process on each input.
#include <cstdio>
#include <cstdlib>

#include "linestrike_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string fault = linestrike_check(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "linestrike: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
