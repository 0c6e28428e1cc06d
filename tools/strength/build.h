// A mutant (or the original) built through the tools' one builder (build_cache.h), stripped and without a build
// id, from a copy kept by its content, so that the same code gives the same bytes and equivalent mutants show as
// one binary.
#pragma once
#include <string>
#include <vector>

#include "build_cache.h"

// name: the file name the compiler sees (its messages and __FILE__ show it). A refused build is kept as such.
// extra: flags after the usual ones (a schema's).
Built build_mutant(const std::string& name, const std::string& text, const std::vector<std::string>& extra = {});
