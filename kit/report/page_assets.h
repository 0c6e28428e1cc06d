// The page's style sheet and its one script, inline in every page (report.h).
#pragma once

namespace kit {

// The page's CSS.
extern const char* const REPORT_STYLE;

// Steps through the trace's lines that carry data-ids, lighting (class "lit") the picture's elements of those
// ids; the arrow keys and #step-N in the address step too. It sets data-steps and data-step on the body. The page
// names it by its hash in its Content-Security-Policy, so that no other script runs.
extern const char* const REPORT_SCRIPT;

}  // namespace kit
