// One front door to the three validators, by program name.
#pragma once
#include <string>

#include "exitorder_validate.h"
#include "linestrike_validate.h"
#include "sweeptour_validate.h"

// True for exitorder, linestrike and sweeptour.
bool is_validated_program(const std::string& program);

// The validator's message for text ("" when valid); for an unknown program, a message saying so.
std::string validate_input(const std::string& program, const std::string& text, const std::string& file);
