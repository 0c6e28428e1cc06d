#include "check_package.h"
int check_package(const std::string&) { return 0; }
