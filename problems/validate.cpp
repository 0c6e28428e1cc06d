/*
 * Picks a validator by exact, case-sensitive program name; both functions spell out the names
 * separately, so a new program must be added to each.
 */
#include "validate.h"

bool is_validated_program(const std::string& program) {
    return program == "exitorder" || program == "linestrike" || program == "sweeptour";
}

std::string validate_input(const std::string& program, const std::string& text, const std::string& file) {
    if (program == "exitorder") return exitorder_validate(text, file);
    if (program == "linestrike") return linestrike_validate(text, file);
    if (program == "sweeptour") return sweeptour_validate(text, file);
    // No name matched: text goes unread, and the result is never empty.
    return "unknown program '" + program + "' (exitorder, linestrike or sweeptour)";
}
