// The input validator of a judge's package: the kit's strict reading of one problem (PACKAGE_CASE names its case
// record), as a judge runs it: the input on standard input, exit 42 when it is valid, 43 when not, with the first
// fault as validate --strict words it, without the file's name: "LINE:COLUMN: case C: WHAT".
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fault.h"
#include "token_reader.h"
#include "validate_field.h"

int main() {
    TokenReader in(0);
    const std::optional<Fault> fault = validate_cases(in, "", true, static_cast<KeptCases<PACKAGE_CASE>*>(nullptr));
    if (in.read_errno() != 0) {
        std::fprintf(stderr, "cannot read standard input: %s\n", std::strerror(in.read_errno()));
        return 43;
    }
    if (!fault) return 42;
    // With no file, the line starts ":LINE:".
    std::fprintf(stderr, "%s\n", fault->text().substr(1).c_str());
    return 43;
}
