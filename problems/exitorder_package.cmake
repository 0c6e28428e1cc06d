# What a judge's package carries of this problem (tools/package): the case record its validator keeps, the
# validator's source, our program's sources and the folders they include, and planted solutions of tests/planted
# that its data must fail, wrong and slow.
package_problem(exitorder CASE exitorder::ExitorderCase VALIDATE problems/exitorder_validate.cpp
  SOLUTION exitorder/exitorder.cpp exitorder/main.cpp INCLUDES exitorder exitorder/limits
  WRONG exitorder_no_tie exitorder_short_label SLOW exitorder_simulated)
