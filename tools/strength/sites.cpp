/*
 * Parses one C++ source with libclang and turns it into a list of single edits, each a byte range
 * and the text to put there. Two walks of the syntax tree come first: one gathers the byte ranges
 * of the function bodies, the other the statements that could be deleted. A pass over the
 * annotated tokens then adds the replacements of operators, literals and types, and a last loop
 * adds the deletions. Byte offsets into the text tie the passes together, so the tree, the tokens
 * and the final edit must all refer to the same unchanged text.
 */
#include "sites.h"

#include <clang-c/Index.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <utility>

namespace kit {

// The switch has no default, so a compiler can warn when a new class is not named here; the "?" is
// for a value outside the enum.
const char* site_class_name(SiteClass c) {
    switch (c) {
    case SiteClass::relational: return "relational";
    case SiteClass::arithmetic: return "arithmetic";
    case SiteClass::logical: return "logical";
    case SiteClass::increment: return "increment";
    case SiteClass::literal: return "literal";
    case SiteClass::narrowing: return "narrowing";
    case SiteClass::deletion: return "deletion";
    }
    return "?";
}

namespace {

// An operator found in one of these tables is replaced by each other member in turn, so one "<"
// gives five sites and one "+" gives four.
constexpr std::array<const char*, 6> relational{"<", "<=", ">", ">=", "==", "!="};
constexpr std::array<const char*, 5> arithmetic{"+", "-", "*", "/", "%"};

// Takes over the CXString and disposes of it, so the caller must not use it again. A null C string
// becomes an empty one.
std::string spelling(CXString s) {
    std::string out = clang_getCString(s) ? clang_getCString(s) : "";
    clang_disposeString(s);
    return out;
}

using Range = std::pair<unsigned, unsigned>;  // byte offsets [first, second)

// The bodies of the main file's functions (and so of the lambdas within them).
CXChildVisitResult collect_bodies(CXCursor cursor, CXCursor parent, CXClientData data) {
    // What comes from an included header is skipped with its whole subtree: its offsets count
    // bytes of another file.
    if (!clang_Location_isFromMainFile(clang_getCursorLocation(cursor))) return CXChildVisit_Continue;
    const CXCursorKind parent_kind = clang_getCursorKind(parent);
    const bool function = parent_kind == CXCursor_FunctionDecl || parent_kind == CXCursor_CXXMethod ||
                          parent_kind == CXCursor_Constructor || parent_kind == CXCursor_Destructor ||
                          parent_kind == CXCursor_FunctionTemplate || parent_kind == CXCursor_ConversionFunction;
    // Only a block directly under a function is its body. A constructor's initialiser list lies
    // outside that block, so nothing in it becomes a site.
    if (function && clang_getCursorKind(cursor) == CXCursor_CompoundStmt) {
        const CXSourceRange extent = clang_getCursorExtent(cursor);
        unsigned first = 0;
        unsigned last = 0;
        clang_getFileLocation(clang_getRangeStart(extent), nullptr, nullptr, nullptr, &first);
        clang_getFileLocation(clang_getRangeEnd(extent), nullptr, nullptr, nullptr, &last);
        static_cast<std::vector<Range>*>(data)->emplace_back(first, last);
        // There is no need to go deeper: nested blocks and lambdas lie within the range just
        // stored.
        return CXChildVisit_Continue;
    }
    return CXChildVisit_Recurse;
}

// The statements of a block that are a call or an assignment, with the token that makes an assignment so:
// deleting one is the forgotten reset (a table not cleared, a total not set back) between cases.
struct Statements {
    std::vector<Range> calls;
    std::vector<std::pair<Range, CXCursor>> assignments;  // each a binary operator; '=' tells it from the rest
};

Range extent_of(CXCursor cursor) {
    const CXSourceRange extent = clang_getCursorExtent(cursor);
    unsigned first = 0;
    unsigned last = 0;
    clang_getFileLocation(clang_getRangeStart(extent), nullptr, nullptr, nullptr, &first);
    clang_getFileLocation(clang_getRangeEnd(extent), nullptr, nullptr, nullptr, &last);
    return {first, last};
}

CXChildVisitResult collect_statements(CXCursor cursor, CXCursor parent, CXClientData data) {
    if (!clang_Location_isFromMainFile(clang_getCursorLocation(cursor))) return CXChildVisit_Continue;
    // Only a direct child of a block is a statement of its own. A call inside a larger expression,
    // or one that is the unbraced branch of an if, has another parent and is not taken.
    if (clang_getCursorKind(parent) == CXCursor_CompoundStmt) {
        auto* found = static_cast<Statements*>(data);
        if (clang_getCursorKind(cursor) == CXCursor_CallExpr) found->calls.push_back(extent_of(cursor));
        // The operator is not known from the cursor kind, so "a + b;" is collected too; find_sites
        // later keeps those whose token is "=".
        if (clang_getCursorKind(cursor) == CXCursor_BinaryOperator) found->assignments.emplace_back(extent_of(cursor), cursor);
    }
    return CXChildVisit_Recurse;
}

CXChildVisitResult collect_child(CXCursor cursor, CXCursor, CXClientData data) {
    static_cast<std::vector<CXCursor>*>(data)->push_back(cursor);
    return CXChildVisit_Continue;
}

std::vector<CXCursor> children_of(CXCursor cursor) {
    std::vector<CXCursor> out;
    clang_visitChildren(cursor, collect_child, &out);
    return out;
}

Span span_of(CXCursor cursor) {
    const Range r = extent_of(cursor);
    return {r.first, r.second};
}

// An operator expression's extent and its operands': libclang shows the implicit conversions as unexposed
// expressions of one child, which the type of a unary operator's operand is looked through for.
SiteShape shape_of(CXCursor op) {
    SiteShape shape;
    shape.expression = span_of(op);
    const std::vector<CXCursor> operands = children_of(op);
    // With no operands or more than two, both operand spans stay empty, which binary_neighbours
    // tests before it uses a shape.
    if (operands.empty() || operands.size() > 2) return shape;
    for (size_t k = 0; k < operands.size(); ++k) shape.operands[k] = span_of(operands[k]);
    CXCursor inner = operands[0];
    // For "!n" with an int n, the operand seen first is the conversion to bool. Stepping through
    // it reaches n itself, so boolean_operand comes out false.
    for (std::vector<CXCursor> below; clang_getCursorKind(inner) == CXCursor_UnexposedExpr && (below = children_of(inner)).size() == 1;)
        inner = below[0];
    shape.boolean_operand = operands.size() == 1 && clang_getCanonicalType(clang_getCursorType(inner)).kind == CXType_Bool;
    return shape;
}

// Every binary expression's operator (assignments' too) by its bytes, and each operand's outer one: what
// groups with a site's operator where no parentheses stand between. Cost: one visit of each binary operator's
// children, O(log) a look-up.
struct Neighbours {
    // Both maps are keyed by exact byte range, which is how parentheses are noticed. In "(a+b)*c"
    // the inner expression is bytes [1, 4) but the operand of "*" is [0, 5), so neither look-up
    // joins the two; in "a+b*c" the ranges agree and both do.
    std::map<Range, std::string> op_of;
    std::map<Range, std::pair<std::string, bool>> outer_of;  // an operand's: the operator, whether it is the left one
    void tell(SiteShape& shape) const {
        for (int k = 0; k < 2; ++k)
            if (const auto it = op_of.find({unsigned(shape.operands[k].first), unsigned(shape.operands[k].last)}); it != op_of.end())
                (k == 0 ? shape.left_operator : shape.right_operator) = it->second;
        if (const auto it = outer_of.find({unsigned(shape.expression.first), unsigned(shape.expression.last)}); it != outer_of.end())
            shape.outer_operator = it->second.first, shape.outer_left = it->second.second;
    }
};

Neighbours binary_neighbours(CXTranslationUnit unit, const CXToken* tokens, unsigned count, const std::vector<CXCursor>& cursors) {
    Neighbours n;
    for (unsigned i = 0; i < count; ++i) {
        const CXCursorKind kind = clang_getCursorKind(cursors[i]);
        // Operands and nested expressions have tokens of their own, annotated with their own
        // cursors; what passes here is punctuation that belongs to the binary expression itself.
        if (clang_getTokenKind(tokens[i]) != CXToken_Punctuation || (kind != CXCursor_BinaryOperator && kind != CXCursor_CompoundAssignOperator))
            continue;
        const SiteShape shape = shape_of(cursors[i]);
        if (shape.operands[1].empty()) continue;
        const std::string op = spelling(clang_getTokenSpelling(unit, tokens[i]));
        n.op_of.emplace(Range{unsigned(shape.expression.first), unsigned(shape.expression.last)}, op);
        for (int k = 0; k < 2; ++k)
            n.outer_of.emplace(Range{unsigned(shape.operands[k].first), unsigned(shape.operands[k].last)}, std::pair{op, k == 0});
    }
    return n;
}

// A statement as a line shows it: its white space runs made one space.
std::string one_line(const std::string& text) {
    // Leading white space is dropped and a trailing run leaves one space, so a statement split
    // over two lines reads as one.
    std::string out;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (!space) out += c;
        else if (!out.empty() && out.back() != ' ') out += ' ';
    }
    return out;
}

// Whether the byte at offset lies on a line whose first non-blank character is '#'.
bool on_directive_line(const std::string& text, size_t offset) {
    // The search starts one byte before offset, so that a newline at offset itself is not taken
    // for the start of its line.
    size_t start = text.rfind('\n', offset == 0 ? 0 : offset - 1);
    start = start == std::string::npos ? 0 : start + 1;
    while (start < offset && (text[start] == ' ' || text[start] == '\t')) ++start;
    return start < text.size() && text[start] == '#';
}

// The changes of a decimal literal's value (suffix kept): n+1 and n-1, 0 and 1 swapped, none negative.
std::vector<std::string> literal_changes(const std::string& token) {
    size_t digits = 0;
    while (digits < token.size() && token[digits] >= '0' && token[digits] <= '9') ++digits;
    // A leading 0 followed by digits is octal and is refused. Eighteen digits at most keep n + 1
    // within long long.
    if (digits == 0 || (digits > 1 && token[0] == '0') || digits > 18) return {};
    const std::string suffix = token.substr(digits);
    // This also turns away "0x10" (digits "0", rest "x10"), "1e9" and "1'000", whose rest is no
    // integer suffix.
    if (suffix.find_first_not_of("uUlL") != std::string::npos) return {};  // a float, or a user-defined literal
    const long long n = std::atoll(token.substr(0, digits).c_str());
    std::vector<std::string> out;
    // For "10LL" the results are "11LL" and "9LL", for "1" they are "2" and "0", and for "0" only
    // "1", since a minus sign would add a token.
    out.push_back(std::to_string(n + 1) + suffix);
    if (n >= 1) out.push_back(std::to_string(n - 1) + suffix);
    return out;
}

}  // namespace

std::vector<Site> find_sites(const std::string& path, const std::string& text, std::string& error) {
    std::vector<Site> sites;
    CXIndex index = clang_createIndex(0, 0);
    const char* args[] = {"-x", "c++", "-std=c++20"};
    // The text in memory stands in for whatever is on disk at path, so the offsets libclang gives
    // are offsets into text.
    CXUnsavedFile unsaved{path.c_str(), text.data(), static_cast<unsigned long>(text.size())};
    CXTranslationUnit unit = nullptr;
    const CXErrorCode code = clang_parseTranslationUnit2(index, path.c_str(), args, 3, &unsaved, 1, CXTranslationUnit_None, &unit);
    if (code != CXError_Success || unit == nullptr) {
        error = "libclang cannot parse " + path;
        clang_disposeIndex(index);
        return sites;
    }
    std::vector<Range> bodies;
    clang_visitChildren(clang_getTranslationUnitCursor(unit), collect_bodies, &bodies);
    Statements statements;
    clang_visitChildren(clang_getTranslationUnitCursor(unit), collect_statements, &statements);
    // Calls are complete here; assignments join them in the token loop, once their "=" has been
    // seen.
    std::vector<Range> deletable = statements.calls;
    CXFile file = clang_getFile(unit, path.c_str());
    CXSourceRange whole = clang_getRange(clang_getLocationForOffset(unit, file, 0),
                                         clang_getLocationForOffset(unit, file, static_cast<unsigned>(text.size())));
    CXToken* tokens = nullptr;
    unsigned count = 0;
    clang_tokenize(unit, whole, &tokens, &count);
    std::vector<CXCursor> cursors(count);
    clang_annotateTokens(unit, tokens, count, cursors.data());

    // Built before the loop, because a site's neighbour may be an operator that comes later in the
    // source.
    const Neighbours neighbours = binary_neighbours(unit, tokens, count, cursors);
    for (unsigned i = 0; i < count; ++i) {
        unsigned line = 0;
        unsigned column = 0;
        unsigned offset = 0;
        clang_getFileLocation(clang_getTokenLocation(unit, tokens[i]), nullptr, &line, &column, &offset);
        // The comparison is strict at the start, so the body's opening brace is not inside it.
        const bool in_body = std::any_of(bodies.begin(), bodies.end(),
                                         [&](const Range& r) { return offset > r.first && offset < r.second; });
        if (!in_body || on_directive_line(text, offset)) continue;
        const std::string token = spelling(clang_getTokenSpelling(unit, tokens[i]));
        const CXTokenKind token_kind = clang_getTokenKind(tokens[i]);
        const CXCursorKind cursor = clang_getCursorKind(cursors[i]);
        // Records one edit of the current token. A literal's expression is the token itself, a
        // narrowing has no shape, and the others take theirs from the cursor; only binary
        // operators have neighbours to look up.
        auto add = [&](SiteClass c, const std::string& to, size_t length) {
            SiteShape shape;
            if (c == SiteClass::literal) shape.expression = {offset, offset + length};
            else if (c != SiteClass::narrowing) shape = shape_of(cursors[i]);
            if (cursor == CXCursor_BinaryOperator) neighbours.tell(shape);
            sites.push_back(Site{c, offset, length, line, column, text.substr(offset, length), to, shape});
        };
        // In "x = y = 0;" both "=" tokens come here, but only the outer expression is in the list
        // of statements, so the inner one is not deletable.
        if (token == "=" && cursor == CXCursor_BinaryOperator)
            for (const auto& [range, op] : statements.assignments)
                if (clang_equalCursors(op, cursors[i])) deletable.push_back(range);
        // The cursor kind tells a comparison from a template's "<" and a product from a pointer's
        // "*". Compound assignments have another kind and are not changed.
        if (token_kind == CXToken_Punctuation && cursor == CXCursor_BinaryOperator) {
            if (std::find(relational.begin(), relational.end(), token) != relational.end()) {
                for (const char* to : relational)
                    if (token != to) add(SiteClass::relational, to, token.size());
            } else if (std::find(arithmetic.begin(), arithmetic.end(), token) != arithmetic.end()) {
                for (const char* to : arithmetic)
                    if (token != to) add(SiteClass::arithmetic, to, token.size());
            } else if (token == "&&" || token == "||") {
                add(SiteClass::logical, token == "&&" ? "||" : "&&", token.size());
            }
        } else if (token_kind == CXToken_Punctuation && cursor == CXCursor_UnaryOperator) {
            // Replacing "!" with nothing leaves the bare operand.
            if (token == "!") add(SiteClass::logical, "", 1);
            if (token == "++" || token == "--") add(SiteClass::increment, token == "++" ? "--" : "++", 2);
        } else if (token_kind == CXToken_Literal && cursor == CXCursor_IntegerLiteral) {
            for (const std::string& to : literal_changes(token)) add(SiteClass::literal, to, token.size());
        } else if (token_kind == CXToken_Keyword && token == "long" && i + 1 < count &&
                   spelling(clang_getTokenSpelling(unit, tokens[i + 1])) == "long") {
            unsigned next = 0;
            clang_getFileLocation(clang_getTokenLocation(unit, tokens[i + 1]), nullptr, nullptr, nullptr, &next);
            // The length runs from the first "long" to the end of the second, whatever stands
            // between: at offsets 10 and 15 it is 15 + 4 - 10 = 9 bytes.
            add(SiteClass::narrowing, "int", next + 4 - offset);
            // The second "long" is used up here, so it cannot begin another pair.
            ++i;
        } else if (token_kind == CXToken_Identifier && (token == "int64_t" || token == "uint64_t")) {
            add(SiteClass::narrowing, token == "int64_t" ? "int32_t" : "uint32_t", token.size());
        }
    }
    // Each deleted statement leaves its ';', an empty statement.
    for (const auto& statement : deletable) {
        const unsigned first = statement.first, last = statement.second;  // clang 14 captures no structured binding
        const bool in_body = std::any_of(bodies.begin(), bodies.end(), [&](const Range& r) { return first > r.first && last < r.second; });
        if (!in_body || last <= first || on_directive_line(text, first)) continue;
        unsigned line = 0;
        unsigned column = 0;
        clang_getFileLocation(clang_getLocationForOffset(unit, file, first), nullptr, &line, &column, nullptr);
        SiteShape shape;
        // The statement serves as both the expression and its one operand.
        shape.expression = shape.operands[0] = {first, last};
        // The shown text is squeezed to one line, but the length still counts the bytes of the
        // source that go.
        sites.push_back(Site{SiteClass::deletion, first, last - first, line, column, one_line(text.substr(first, last - first)), "", shape});
    }
    // Deletions were appended after all token sites, so the list must be sorted. A stable sort
    // keeps the replacements of one token in the order of the tables.
    std::stable_sort(sites.begin(), sites.end(), [](const Site& a, const Site& b) { return a.offset < b.offset; });
    // Tokens belong to the unit and the unit to the index, so they are released in that order.
    clang_disposeTokens(unit, tokens, count);
    clang_disposeTranslationUnit(unit);
    clang_disposeIndex(index);
    return sites;
}

std::string mutated(const std::string& text, const Site& site) {
    // The offsets are those of the unchanged source, so text must be what find_sites was given,
    // not the result of an earlier change.
    return text.substr(0, site.offset) + site.to + text.substr(site.offset + site.length);
}

}  // namespace kit
