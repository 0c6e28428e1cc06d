/*
 * Binds the standard streams first, then makes the run's result the exit status.
 */
#include "sweeptour.h"

int main() {
    in_stream = stdin;
    out_stream = stdout;
    err_stream = stderr;
    return sweeptour_run();
}
