// The linestrike descriptor, for the registry.
#pragma once
#include "problem.h"

const Problem& linestrike_problem();
