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

// Bytes [first, last) of the source; empty (first == last) where libclang gave none.
struct Span {
    size_t first = 0;
    size_t last = 0;
    bool empty() const { return first >= last; }
    bool holds(const Span& inner) const { return first <= inner.first && inner.last <= last; }
};

// The expression a site's token belongs to, for a rewrite that must keep its operands whole (a schema): the
// operator expression (a literal: the token; a deleted statement: the statement without its ';') and its
// operands in order (one for a unary operator, none for a literal).
struct SiteShape {
    Span expression;
    Span operands[2];
    bool boolean_operand = false;  // a unary operator's operand is of type bool itself, before any conversion
    // A binary operator's neighbours without parentheses between: the operator of each operand that is itself a
    // binary expression, and of the binary expression this one is an operand of ("": none), for whether
    // another operator in its place would group the tokens otherwise.
    std::string left_operator;
    std::string right_operator;
    std::string outer_operator;
    bool outer_left = false;  // this expression is the outer one's left operand
};

struct Site {
    SiteClass kind;
    size_t offset = 0;  // bytes [offset, offset + length) of the source become `to`
    size_t length = 0;
    unsigned line = 0;
    unsigned column = 0;
    std::string from;  // as shown: a deleted statement's white space made one space
    std::string to;
    SiteShape shape;  // none for a narrowing
};

// Every site of text (the source at path, parsed as C++20), in source order; when libclang cannot parse it,
// nothing and error says why.
std::vector<Site> find_sites(const std::string& path, const std::string& text, std::string& error);

// text with one site's change made.
std::string mutated(const std::string& text, const Site& site);

}  // namespace kit
