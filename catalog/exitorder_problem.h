// The exitorder descriptor, for the registry.
#pragma once
#include "problem.h"

const Problem& exitorder_problem();
