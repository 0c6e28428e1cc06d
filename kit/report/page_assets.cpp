#include "page_assets.h"

namespace kit {

// Steps through the trace's lines that point into the picture, the picture's elements of the current one lit.
// Without it the page reads the same, the controls aside (it adds them).
const char* const REPORT_SCRIPT = R"JS(
(function () {
  var steps = Array.prototype.slice.call(document.querySelectorAll('.trace .tl[data-ids]'));
  var body = document.body;
  body.setAttribute('data-steps', String(steps.length));
  if (steps.length === 0) return;
  var lit = [], at = -1;
  var bar = document.createElement('div');
  bar.className = 'stepper';
  var back = document.createElement('button'), next = document.createElement('button');
  var where = document.createElement('span');
  back.textContent = '\u2190 previous';
  next.textContent = 'next \u2192';
  bar.appendChild(back);
  bar.appendChild(next);
  bar.appendChild(where);
  var trace = document.querySelector('.trace');
  trace.parentNode.insertBefore(bar, trace);
  function show(k) {
    k = Math.max(0, Math.min(steps.length - 1, k));
    lit.forEach(function (e) { e.classList.remove('lit'); });
    if (at >= 0) steps[at].classList.remove('current');
    at = k;
    steps[at].classList.add('current');
    lit = steps[at].getAttribute('data-ids').split(' ').map(function (id) {
      return document.getElementById(id);
    }).filter(function (e) { return e && e.closest('figure'); });
    lit.forEach(function (e) { e.classList.add('lit'); });
    where.textContent = 'step ' + (at + 1) + ' of ' + steps.length + ' (the arrow keys step too)';
    body.setAttribute('data-step', String(at + 1));
  }
  back.addEventListener('click', function () { show(at - 1); });
  next.addEventListener('click', function () { show(at + 1); });
  steps.forEach(function (s, k) { s.addEventListener('click', function () { show(k); }); });
  document.addEventListener('keydown', function (e) {
    if (e.key === 'ArrowRight' || e.key === 'ArrowDown') { show(at + 1); e.preventDefault(); }
    if (e.key === 'ArrowLeft' || e.key === 'ArrowUp') { show(at - 1); e.preventDefault(); }
  });
  var wanted = /^#step-([0-9]+)$/.exec(location.hash);
  show(wanted ? parseInt(wanted[1], 10) - 1 : 0);
})();
)JS";

// Several class names are shared with code and must change together: stepper, current and lit are
// set by the script above, and esc is written by append_html. The lit rule uses !important so that
// it also wins over style attributes on the picture's elements. pre-wrap keeps the tabs and
// newlines that append_html leaves in, while break-all lets a long line without spaces wrap. The
// trace scrolls in its own box and the picture is sticky, so it stays in view during stepping;
// below 900 pixels the columns become one. The padding and negative text-indent of a trace line
// indent its wrapped rows.
const char* const REPORT_STYLE = R"CSS(
body { font-family: system-ui, -apple-system, "Segoe UI", Roboto, "DejaVu Sans", sans-serif; margin: 0; color: #1d1d1f;
       background: #f4f4f6; }
main { max-width: 1240px; margin: 0 auto; padding: 18px 24px 40px; }
h1 { font-size: 22px; margin: 6px 0 10px; }
h2 { font-size: 16px; margin: 0 0 8px; color: #333; }
section { background: #fff; border: 1px solid #dcdce0; border-radius: 6px; padding: 12px 16px; margin: 14px 0; }
pre, code, .trace, table.answers td { font-family: "DejaVu Sans Mono", Menlo, Consolas, monospace; font-size: 13px; }
pre { margin: 0; white-space: pre-wrap; word-break: break-all; }
.verdict { border-left: 5px solid #c0392b; }
.verdict ul { margin: 0; padding-left: 18px; }
.verdict li:first-child { font-weight: 600; color: #a02318; }
.replay pre { background: #f1f1f4; padding: 8px 10px; border-radius: 4px; }
table.answers { border-collapse: collapse; width: 100%; table-layout: fixed; }
table.answers th { text-align: left; font-size: 13px; color: #555; border-bottom: 1px solid #ccc; padding: 3px 8px; }
table.answers th:first-child, table.answers td.n { width: 56px; }
table.answers td { padding: 1px 8px; white-space: pre-wrap; word-break: break-all; vertical-align: top; }
table.answers tr.differs td { background: #fff4e5; }
table.answers tr.gap td { color: #888; font-style: italic; font-family: inherit; }
td.n, .n { color: #999; text-align: right; user-select: none; }
pre.numbered .n { display: inline-block; min-width: 3em; margin-right: 12px; }
mark { background: #ffd24d; color: #000; padding: 0 2px; border-radius: 2px; outline: 2px solid #e0a800; }
mark.ended { background: #fde2e2; outline-color: #d9534f; font-style: italic; }
.esc { background: #e8e0ff; color: #4b2a9b; border-radius: 2px; padding: 0 1px; }
.cut { color: #888; font-style: italic; }
.note { color: #666; font-size: 13px; }
.summary { font-size: 15px; }
.columns { display: grid; grid-template-columns: minmax(320px, 2fr) 3fr; gap: 14px; align-items: start; }
.columns section { margin: 0; }
#report-trace .trace { max-height: 85vh; overflow-y: auto; }
#report-picture { position: sticky; top: 8px; }
.trace .tl { white-space: pre-wrap; padding: 0 4px 0 calc(2em + 4px); text-indent: -2em; border-radius: 3px; }
.trace .tl[data-ids] { cursor: pointer; }
.trace .tl[data-ids]:hover { background: #eef3fb; }
.trace .tl.current { background: #dbe8ff; outline: 1px solid #7aa7e8; }
.stepper { margin: 0 0 8px; display: flex; gap: 8px; align-items: center; font-size: 13px; }
.stepper button { font: inherit; padding: 2px 10px; }
figure { margin: 0; }
figure svg { width: 100%; height: auto; display: block; }
figure svg .lit { stroke: #e6007e !important; stroke-width: 4px !important; stroke-opacity: 1 !important;
                  filter: drop-shadow(0 0 3px #e6007e); }
@media (max-width: 900px) { .columns { grid-template-columns: 1fr; } }
)CSS";

}  // namespace kit
