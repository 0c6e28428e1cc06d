# What a judge's package carries of this problem (tools/package): the case record its validator keeps, the
# validator's source, our program's sources and the folders they include, and planted solutions of tests/planted
# that its data must fail, wrong and slow.
package_problem(sweeptour CASE sweeptour::SweeptourCase VALIDATE problems/sweeptour_validate.cpp
  SOLUTION sweeptour/sweeptour.cpp sweeptour/main.cpp INCLUDES sweeptour sweeptour/limits
  WRONG sweeptour_nearest sweeptour_int_total sweeptour_no_cap SLOW sweeptour_unmemoised)
