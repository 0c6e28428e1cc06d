#include "linestrike.h"

int main() {
    in_stream = stdin;
    out_stream = stdout;
    err_stream = stderr;
    return linestrike_run();
}
