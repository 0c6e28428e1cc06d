// Where a C++ source can be mutated by one token: the operators of the mutation-testing literature, found with
// libclang's tokens and the cursors they belong to, inside the function bodies of the file itself.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kit {

enum class SiteClass { relational, arithmetic, logical, increment, literal, narrowing, deletion };
const char* site_class_name(SiteClass c);  // "relational", ... "deletion"

struct Site {
    SiteClass kind;
    size_t offset = 0;  // bytes [offset, offset + length) of the source become `to`
    size_t length = 0;
    unsigned line = 0;
    unsigned column = 0;
    std::string from;  // as shown: a deleted statement's white space made one space
    std::string to;
};

// Every site of text (the source at path, parsed as C++20), in source order; when libclang cannot parse it,
// nothing and error says why.
std::vector<Site> find_sites(const std::string& path, const std::string& text, std::string& error);

// text with one site's change made.
std::string mutated(const std::string& text, const Site& site);

}  // namespace kit
