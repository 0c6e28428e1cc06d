// libFuzzer target: the real read-and-solve path of exitorder, run in-process on each input.
#include <cstdio>
#include <cstdlib>

#include "exitorder_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string fault = exitorder_check(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "exitorder: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
