/*
 * The process exits with the status that exitorder_run returns.
 */
#include "exitorder.h"

int main() {
    in_stream = stdin;
    out_stream = stdout;
    err_stream = stderr;
    return exitorder_run();
}
