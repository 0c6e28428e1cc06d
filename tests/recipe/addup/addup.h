// addup: T cases, each a count N and N numbers; for each case, their sum on a line of its own.
#pragma once
#include <cstdio>

// Reads every case from in and writes its answer to out: 0 when all went well, 1 after one error line on stderr.
int addup_main(std::FILE* in, std::FILE* out);
