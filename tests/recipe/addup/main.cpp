/*
 * Runs addup_main on the standard streams and returns its status.
 */
#include "addup.h"

int main() {
    return addup_main(stdin, stdout);
}
