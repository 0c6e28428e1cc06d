#include "schema.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <tuple>

#include "mutants.h"

namespace kit {

namespace {

// The names start with two underscores, which a program may not declare: none can clash with a user's. The
// switch is read once, before any of the file's own initialisers run (they come after it in the same file).
std::string prelude() {
    return std::string("#include <cstdlib>\n") +
           "static const int __strength_mutant = [] { const char* v = std::getenv(\"" + schema_variable +
           "\"); return v ? std::atoi(v) : 0; }();\n";
}

bool before(const Span& a, const Span& b) { return a.last <= b.first; }

// A literal's value, from its digits (its suffix aside).
long long value_of(const std::string& token) {
    return std::atoll(token.substr(0, token.find_first_not_of("0123456789")).c_str());
}

// How tightly a binary operator binds; assignments and the comma, lowest, as one.
int precedence(const std::string& op) {
    static const std::map<std::string, int> table{
        {"*", 13}, {"/", 13}, {"%", 13}, {"+", 12}, {"-", 12}, {"<<", 11}, {">>", 11}, {"<=>", 10}, {"<", 9}, {"<=", 9},
        {">", 9},  {">=", 9}, {"==", 8}, {"!=", 8}, {"&", 7},  {"^", 6},  {"|", 5},   {"&&", 4},  {"||", 3}};
    const auto it = table.find(op);
    return it == table.end() ? 1 : it->second;
}

// Whether the mutant's text, another operator in the same place, groups the tokens around it otherwise than the
// expression does (a + b * c with '+' made '/' reads (a / b) * c): the schema keeps the expression's grouping,
// so such a mutant is built apart. The operators group left to right.
bool regroups(const Site& s) {
    const SiteShape& shape = s.shape;
    const int to = precedence(s.to);
    if (!shape.left_operator.empty() && precedence(shape.left_operator) < to) return true;
    if (!shape.right_operator.empty() && precedence(shape.right_operator) <= to) return true;
    if (shape.outer_operator.empty()) return false;
    const int outer = precedence(shape.outer_operator);
    return shape.outer_left ? to < outer : to <= outer;
}

// Whether the change next to the characters around it could read as another token (a+-b made a--b).
bool merges_with_neighbours(const std::string& text, const Site& s) {
    const std::string joins = "+-*/%<>=!&|^";
    const bool before_joins = s.offset > 0 && joins.find(text[s.offset - 1]) != std::string::npos;
    const size_t end = s.offset + s.length;
    return before_joins || (end < text.size() && joins.find(text[end]) != std::string::npos);
}

enum class Form { binary, logical, negation, prefix, postfix, literal, deletion };

Form form_of(const Site& s) {
    switch (s.kind) {
    case SiteClass::logical: return s.to.empty() ? Form::negation : Form::logical;
    case SiteClass::increment: return s.offset == s.shape.expression.first ? Form::prefix : Form::postfix;
    case SiteClass::literal: return Form::literal;
    case SiteClass::deletion: return Form::deletion;
    default: return Form::binary;
    }
}

// One rewritten expression: the sites of one token (a '<' has five mutants), with its operands as holes.
struct Node {
    Form form;
    Span span;
    std::vector<Span> holes;
    std::string op;  // the token as written
    std::vector<size_t> sites;
};

class Writer {
public:
    Writer(const std::string& text, const std::vector<Site>& sites, std::vector<Node>& nodes, Schema& out)
        : text_(text), sites_(sites), nodes_(nodes), out_(out) {}

    // text's bytes [from, to) with the nodes from next on that start inside them rewritten; next moves past them.
    std::string emit(size_t from, size_t to, size_t& next) {
        std::string piece;
        size_t at = from;
        while (next < nodes_.size() && nodes_[next].span.first < to) {
            const size_t n = next++;
            piece += text_.substr(at, nodes_[n].span.first - at);
            piece += rewrite(n, next, base_ + piece.size());
            at = nodes_[n].span.last;
        }
        return piece + text_.substr(at, to - at);
    }

    size_t base_ = 0;  // where the piece being written starts in the schema's text

private:
    // "if (__strength_mutant == 3) return L <= R; ..." for each of the node's sites, built by each change.
    // Appends to t (which starts at `at` in the schema) one choice for each of the node's sites, each noted as a
    // rewrite of its own: a compiler's message inside one names that site alone. The original's path pays one
    // test: a node's numbers are its sites' in order, so one range test stands before them.
    template <class Make>
    void choices(std::string& t, size_t at, const Node& node, Make make) {
        t += "if (" + in_range(node) + ") [[unlikely]] { ";
        for (size_t s : node.sites) {
            const size_t first = t.size();
            t += "if (__strength_mutant == " + std::to_string(s + 1) + ") return " + make(sites_[s].to) + ";";
            out_.rewrites.push_back({at + first, at + t.size(), 0, 0, {s}, true});
            t += " ";
        }
        t += "} ";
    }

    static std::string in_range(const Node& node) {
        return "static_cast<unsigned>(__strength_mutant - " + std::to_string(node.sites.front() + 1) + ") < " +
               std::to_string(node.sites.back() - node.sites.front() + 1) + "u";
    }

    std::string hole(const Node& node, size_t k, size_t& next, size_t at) {
        const size_t keep = base_;
        base_ = at;
        std::string piece = emit(node.holes[k].first, node.holes[k].last, next);
        base_ = keep;
        return piece;
    }

    // The node's text; at: where it starts in the schema. Each lambda call is in parentheses: after a '[' its own
    // '[' would open an attribute.
    std::string rewrite(size_t n, size_t& next, size_t at) {
        const Node& node = nodes_[n];
        std::string t;
        const std::string l = "__strength_l", r = "__strength_r", v = "__strength_v";
        switch (node.form) {
        case Form::binary:
            t = "([](auto&& " + l + ", auto&& " + r + ") { ";
            choices(t, at, node, [&](const std::string& to) { return l + " " + to + " " + r; });
            t += "return " + l + " " + node.op + " " + r + "; }(";
            t += hole(node, 0, next, at + t.size()) + ", ";
            t += hole(node, 1, next, at + t.size()) + "))";
            break;
        case Form::logical:
            // The right operand in a lambda of its own: evaluated only when the chosen operator asks for it.
            t = "([](auto&& " + l + ", auto " + r + ") -> bool { ";
            choices(t, at, node, [&](const std::string& to) { return l + " " + to + " " + r + "()"; });
            t += "return " + l + " " + node.op + " " + r + "(); }(";
            t += hole(node, 0, next, at + t.size()) + ", [&]() -> bool { return static_cast<bool>(";
            t += hole(node, 1, next, at + t.size()) + "); }))";
            break;
        case Form::negation:
            t = "([](bool " + v + ") { ";
            choices(t, at, node, [&](const std::string&) { return v; });
            t += "return !" + v + "; }(";
            t += hole(node, 0, next, at + t.size()) + "))";
            break;
        case Form::prefix:
        case Form::postfix: {
            // The operand by reference: it is an lvalue that the chosen operator changes.
            const bool prefix = node.form == Form::prefix;
            auto apply = [&](const std::string& op) { return prefix ? op + v : v + op; };
            t = "([](auto& " + v + ")" + (prefix ? " -> decltype(auto)" : "") + " { ";
            choices(t, at, node, apply);
            t += "return " + apply(node.op) + "; }(";
            t += hole(node, 0, next, at + t.size()) + "))";
            break;
        }
        case Form::literal:
            t = "(" + in_range(node) + " ? (";
            for (size_t s : node.sites) {
                const size_t first = t.size();
                t += "__strength_mutant == " + std::to_string(s + 1) + " ? " + sites_[s].to;
                out_.rewrites.push_back({at + first, at + t.size(), 0, 0, {s}, true});
                t += " : ";
            }
            t += node.op + ") : " + node.op + ")";
            break;
        case Form::deletion:
            t = "if (";
            for (size_t k = 0; k < node.sites.size(); ++k) t += (k ? " && " : "") + std::string("__strength_mutant != ") + std::to_string(node.sites[k] + 1);
            t += ") ";
            t += hole(node, 0, next, at + t.size());
            break;
        }
        out_.rewrites.push_back({at, at + t.size(), 0, 0, node.sites, node.form == Form::literal});
        return t;
    }

    const std::string& text_;
    const std::vector<Site>& sites_;
    std::vector<Node>& nodes_;
    Schema& out_;
};

// The nodes of the held sites, outer before inner; a node that overlaps an outer one other than inside one of
// its holes is dropped (its sites are built apart).
std::vector<Node> nodes_of(const std::string& text, const std::vector<Site>& sites, const std::vector<bool>& left_out) {
    std::map<std::tuple<size_t, size_t, size_t, int>, size_t> node_of;
    std::vector<Node> nodes;
    for (size_t i = 0; i < sites.size(); ++i) {
        const Site& s = sites[i];
        if ((i < left_out.size() && left_out[i]) || !schema_may_hold(text, s)) continue;
        const Form form = form_of(s);
        const auto key = std::make_tuple(s.shape.expression.first, s.shape.expression.last, s.offset, int(form));
        auto [it, fresh] = node_of.emplace(key, nodes.size());
        if (fresh) {
            Node node{form, s.shape.expression, {}, text.substr(s.offset, s.length), {}};
            for (const Span& o : s.shape.operands)
                if (!o.empty() && form != Form::literal) node.holes.push_back(o);
            nodes.push_back(node);
        }
        nodes[it->second].sites.push_back(i);
    }
    // Outer first; of two with one span the deleted statement, whose hole is the whole span.
    std::stable_sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) {
        return std::make_tuple(a.span.first, b.span.last, a.form != Form::deletion) <
               std::make_tuple(b.span.first, a.span.last, b.form != Form::deletion);
    });
    std::vector<Node> kept;
    std::vector<const Node*> open;
    for (const Node& n : nodes) {
        while (!open.empty() && open.back()->span.last <= n.span.first) open.pop_back();
        if (!open.empty()) {
            const Node& outer = *open.back();
            const bool in_hole = std::any_of(outer.holes.begin(), outer.holes.end(), [&](const Span& h) { return h.holds(n.span); });
            if (!in_hole) continue;
        }
        kept.push_back(n);
        open.push_back(&n);
    }
    return kept;
}

unsigned line_at(const std::string& text, size_t offset) {
    return 1 + static_cast<unsigned>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

}  // namespace

bool schema_may_hold(const std::string& text, const Site& s) {
    const SiteShape& shape = s.shape;
    const Span token{s.offset, s.offset + s.length};
    if (s.kind == SiteClass::narrowing || shape.expression.empty() || !shape.expression.holds(token)) return false;
    const Span& a = shape.operands[0];
    const Span& b = shape.operands[1];
    const bool two = !a.empty() && !b.empty() && shape.expression.holds(a) && shape.expression.holds(b) && before(a, token) && before(token, b);
    const bool one = !a.empty() && b.empty() && shape.expression.holds(a);
    switch (form_of(s)) {
    case Form::binary:
    case Form::logical: return two && !regroups(s) && !merges_with_neighbours(text, s);
    case Form::negation: return one && shape.boolean_operand && before(token, a);
    case Form::prefix: return one && before(token, a) && !merges_with_neighbours(text, s);
    case Form::postfix: return one && before(a, token) && token.last == shape.expression.last && !merges_with_neighbours(text, s);
    case Form::literal:
        return shape.expression.first == token.first && shape.expression.last == token.last &&
               value_of(s.from) <= INT_MAX && value_of(s.to) <= INT_MAX;
    case Form::deletion: return one && a.first == shape.expression.first && a.last == shape.expression.last;
    }
    return false;
}

Schema schema_of(const std::string& text, const std::vector<Site>& sites, const std::vector<bool>& left_out) {
    Schema schema;
    schema.switch_of.assign(sites.size(), 0);
    std::vector<Node> nodes = nodes_of(text, sites, left_out);
    for (const Node& n : nodes)
        for (size_t s : n.sites) schema.switch_of[s] = static_cast<unsigned>(s + 1);
    Writer writer(text, sites, nodes, schema);
    const std::string top = prelude();
    writer.base_ = top.size();
    size_t next = 0;
    schema.text = top + writer.emit(0, text.size(), next);
    for (Schema::Rewrite& r : schema.rewrites) {
        r.first_line = line_at(schema.text, r.first);
        r.last_line = r.first_line + static_cast<unsigned>(std::count(schema.text.begin() + static_cast<std::ptrdiff_t>(r.first),
                                                                      schema.text.begin() + static_cast<std::ptrdiff_t>(r.last), '\n'));
    }
    return schema;
}

Named sites_at(const Schema& schema, unsigned line, unsigned column) {
    const std::string& text = schema.text;
    const unsigned prelude_lines = static_cast<unsigned>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(prelude().size()), '\n'));
    if (line <= prelude_lines || column == 0) return {};
    size_t start = 0;
    for (unsigned l = 1; l < line; ++l) {
        const size_t newline = text.find('\n', start);
        if (newline == std::string::npos) return {};
        start = newline + 1;
    }
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view shown(text.data() + start, end - start);
    const bool plain = std::all_of(shown.begin(), shown.end(), [](char c) { return c != '\t' && static_cast<unsigned char>(c) < 0x80; });
    const size_t at = start + column - 1;
    const Schema::Rewrite* inner = nullptr;
    if (plain && at < end)
        for (const Schema::Rewrite& r : schema.rewrites)
            if (r.first <= at && at < r.last && (!inner || r.last - r.first < inner->last - inner->first)) inner = &r;
    if (inner) return {inner->sites, inner->narrow ? Aim::narrow : Aim::rewrite};
    Named out;
    for (const Schema::Rewrite& r : schema.rewrites)
        if (r.first_line <= line && line <= r.last_line) out.sites.insert(out.sites.end(), r.sites.begin(), r.sites.end());
    if (!out.sites.empty()) out.aim = Aim::line;
    return out;
}

}  // namespace kit
