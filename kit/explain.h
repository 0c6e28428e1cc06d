// Why an answer is what it is: each problem's trace and picture of one case (explain/exitorder_explain.h,
// linestrike_explain.h, sweeptour_explain.h). A tool reaches them through its problem's descriptor
// (ParsedInput::explain), which validates the input and picks the case.
#pragma once
#include "exitorder_explain.h"
#include "explanation.h"
#include "linestrike_explain.h"
#include "sweeptour_explain.h"
