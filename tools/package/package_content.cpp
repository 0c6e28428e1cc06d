#include "package_content.h"

#include <sstream>
#include <tuple>

namespace {

// The example with its line `line` (0-based) replaced by f(tokens of that line); the line as it was when it has
// no such tokens.
template <typename F>
std::string with_line(const std::string& example, size_t line, F f) {
    std::istringstream in(example);
    std::string out, text;
    for (size_t i = 0; std::getline(in, text); ++i) {
        if (i == line) {
            std::istringstream words(text);
            std::vector<std::string> tokens;
            for (std::string w; words >> w;) tokens.push_back(w);
            if (f(tokens)) {
                text.clear();
                for (size_t k = 0; k < tokens.size(); ++k) text += (k ? " " : "") + tokens[k];
            }
        }
        out += text + "\n";
    }
    return out;
}

}  // namespace

// Inputs the strict validator must refuse, made from the example by the faults a judge's checker looks for:
// a count and a value past their limits, a case cut short, a stray token, white space out of place, a number
// not in its shortest form, an empty file. Each is a list of ways to make it, tried in turn: the first that our
// validator refuses is kept.
std::vector<std::pair<std::string, std::vector<std::string>>> invalid_candidates(const std::string& example) {
    auto set_field = [&](size_t line, size_t field, const char* value) {
        return with_line(example, line, [&](std::vector<std::string>& t) {
            if (field >= t.size()) return false;
            t[field] = value;
            return true;
        });
    };
    std::vector<std::pair<std::string, std::vector<std::string>>> all;
    // The first case's header, then the line after it: each field in turn set past any limit.
    for (auto [name, line, values] : {std::tuple{"count_above_limit", 1, "1000000000"}, {"count_below_limit", 1, "-1000000000"},
                                      {"value_above_range", 2, "1000000000"}, {"value_below_range", 2, "-1000000000"},
                                      {"value_past_its_type", 2, "99999999999999999999"}}) {
        std::vector<std::string> ways;
        for (size_t field = 0; field < 5; ++field) ways.push_back(set_field(static_cast<size_t>(line), field, values));
        all.push_back({name, ways});
    }
    std::string cut = example.substr(0, example.size() - 1);
    cut = cut.substr(0, cut.rfind('\n') + 1);
    all.push_back({"truncated", {cut}});
    all.push_back({"stray_token", {example + "7\n"}});
    all.push_back({"double_space", {with_line(example, 1, [](std::vector<std::string>& t) {
                       if (t.size() < 2) return false;
                       t[0] += " ";
                       return true;
                   })}});
    std::string crlf;
    for (char c : example) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    all.push_back({"crlf", {crlf}});
    all.push_back({"leading_space", {" " + example}});
    all.push_back({"no_final_newline", {example.substr(0, example.size() - 1)}});
    all.push_back({"leading_zero", {"0" + example}});
    all.push_back({"plus_sign", {"+" + example}});
    all.push_back({"empty", {""}});
    return all;
}

std::string yaml_string(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string title_of(std::string_view statement) {
    std::string first(statement.substr(0, statement.find('\n')));
    return first.rfind("# ", 0) == 0 ? first.substr(2) : first;
}


namespace {

std::string latex_escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\textbackslash{}"; break;
        case '{': case '}': case '_': case '%': case '&': case '#': case '$': out += std::string("\\") + c; break;
        case '^': out += "\\^{}"; break;
        case '~': out += "\\~{}"; break;
        default: out += c;
        }
    }
    return out;
}

// A line of Markdown text: `code` as \texttt, the rest escaped; the few symbols of our statements as math.
std::string latex_text(const std::string& line) {
    std::string out;
    bool code = false;
    std::string part;
    auto flush = [&] {
        std::string e = latex_escape(part);
        for (auto [from, to] : {std::pair<std::string, std::string>{"≤", "$\\le$"}, {"−", "$-$"}, {"·", "$\\cdot$"}}) {
            for (size_t at; (at = e.find(from)) != std::string::npos;) e.replace(at, from.size(), to);
        }
        out += code ? "\\texttt{" + e + "}" : e;
        part.clear();
    };
    for (char c : line) {
        if (c == '`') {
            flush();
            code = !code;
        } else {
            part += c;
        }
    }
    flush();
    return out;
}

}  // namespace

std::string latex_statement(const std::string& markdown) {
    std::istringstream in(markdown);
    std::string out, line;
    bool verbatim = false, list = false;
    while (std::getline(in, line)) {
        if (line.rfind("```", 0) == 0) {
            out += verbatim ? "\\end{verbatim}\n" : "\\begin{verbatim}\n";
            verbatim = !verbatim;
            continue;
        }
        if (verbatim) {
            out += line + "\n";
            continue;
        }
        const bool item = line.rfind("- ", 0) == 0;
        if (list && !item) {
            out += "\\end{itemize}\n";
            list = false;
        }
        if (line.rfind("# ", 0) == 0) {
            out += "\\problemname{" + latex_text(line.substr(2)) + "}\n";
        } else if (line.rfind("## ", 0) == 0) {
            out += "\\section*{" + latex_text(line.substr(3)) + "}\n";
        } else if (item) {
            if (!list) out += "\\begin{itemize}\n";
            list = true;
            out += "\\item " + latex_text(line.substr(2)) + "\n";
        } else {
            out += latex_text(line) + "\n";
        }
    }
    if (list) out += "\\end{itemize}\n";
    return out;
}

