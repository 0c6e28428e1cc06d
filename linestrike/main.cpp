#include "linestrike.h"

// Larger than the default 4 KiB, so large inputs and outputs take fewer system calls.
static char in_buffer[1 << 16];
static char out_buffer[1 << 16];

int main() {
    std::setvbuf(stdin, in_buffer, _IOFBF, sizeof in_buffer);
    std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
    return linestrike_run(stdin, stdout, stderr);
}
