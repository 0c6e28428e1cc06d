// The sweeptour descriptor, for the registry.
#pragma once
#include "problem.h"

const Problem& sweeptour_problem();
