# What a judge's package carries of this problem (tools/package): the case record its validator keeps, the
# validator's source, our program's sources and the folders they include, and planted solutions of tests/planted
# that its data must fail, wrong and slow.
package_problem(linestrike CASE linestrike::LinestrikeCase VALIDATE problems/linestrike_validate.cpp
  SOLUTION linestrike/cover_tree.cpp linestrike/linestrike.cpp linestrike/main.cpp
  INCLUDES linestrike linestrike/limits WRONG linestrike_unshared linestrike_short_weight linestrike_no_removal SLOW linestrike_direct)
