# The problem list: `add_problem(NAME)` is the one line a problem needs beside its own files (docs/design.md).
# Everything else that goes by problem follows from the lists this keeps: the program, the problem's libraries,
# the embedded example, the registry, the generator's command names, the fuzz targets, the solver tests and the
# tests' map from names to programs.
#
# add_problem(NAME [TEST_ONLY] [DIR FOLDER]) takes, under FOLDER (the source tree unless given):
#   NAME/CMakeLists.txt         the program: targets NAME (the executable), NAME_core, NAME_limits
#   catalog/NAME_problem.cpp    the descriptor: defines `const Problem& NAME_problem()`
#   problems/NAME_*.cpp         the validator and the rest of what is known of the problem (optional)
#   kit/explain/NAME_*.cpp      the trace and the picture (optional)
#   examples/NAME.in, .out      the bundled example, embedded in the descriptor
#   problems/NAME_statement.md  the statement of a judge's package, embedded too (optional)
#   problems/NAME_package.cmake what the package carries (optional; read by tools/package)
# and, unless TEST_ONLY: fuzz/checks/NAME_check.h (`std::string NAME_check(const uint8_t*, size_t)`), a saved
# corpus fuzz/corpus/NAME/ and the program's tests tests/NAME_test.cpp (and tests/NAME_*_test.cpp).
# A TEST_ONLY problem is known to the tests' copies of the tools alone (tests/CMakeLists.txt), never to the
# tools that are built and installed.
# One part of a problem: a library of the sources `pattern` matches (an interface library when none does), with
# `include` for its users and on the targets that follow.
function(part target pattern include)
  file(GLOB sources CONFIGURE_DEPENDS ${pattern})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${include})
    target_link_libraries(${target} PUBLIC ${ARGN} PRIVATE kit_flags)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${include})
    target_link_libraries(${target} INTERFACE ${ARGN})
  endif()
endfunction()

function(add_problem name)
  cmake_parse_arguments(ARG "TEST_ONLY" "DIR" "" ${ARGN})
  if(NOT name MATCHES "^[a-z][a-z0-9_]*$")
    message(FATAL_ERROR "add_problem: '${name}' is not a name of lower-case letters, digits and _")
  endif()
  get_property(known GLOBAL PROPERTY SOLVERS_ALL_PROBLEMS)
  if(name IN_LIST known)
    message(FATAL_ERROR "add_problem: ${name} is added twice")
  endif()
  set(dir ${PROJECT_SOURCE_DIR})
  if(ARG_DIR)
    get_filename_component(dir ${ARG_DIR} ABSOLUTE)
  endif()
  set(needed ${name}/CMakeLists.txt catalog/${name}_problem.cpp examples/${name}.in examples/${name}.out)
  if(NOT ARG_TEST_ONLY)
    list(APPEND needed fuzz/checks/${name}_check.h fuzz/corpus/${name} tests/${name}_test.cpp)
  endif()
  foreach(file ${needed})
    if(NOT EXISTS ${dir}/${file})
      message(FATAL_ERROR "add_problem(${name}): ${dir}/${file} is missing (docs/design.md lists what a problem needs)")
    endif()
  endforeach()

  # The program, built into build/NAME/NAME, where the tools look for our programs.
  add_subdirectory(${dir}/${name} ${CMAKE_BINARY_DIR}/${name})
  foreach(target ${name} ${name}_core ${name}_limits)
    if(NOT TARGET ${target})
      message(FATAL_ERROR "add_problem(${name}): ${dir}/${name}/CMakeLists.txt defines no target ${target}")
    endif()
  endforeach()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${name})

  # The problem's compiled parts, one library per layer: its validator and the rest of problems/NAME_*.cpp
  # (NAME_validator, on problems/ alone), its trace and picture (NAME_explain, on the kit's explain), and its
  # descriptor with the example embedded, so an installed tool needs no source tree (NAME_problem, the binding).
  part(${name}_validator "${dir}/problems/${name}_*.cpp" ${dir}/problems problems ${name}_limits)
  part(${name}_explain "${dir}/kit/explain/${name}_*.cpp" ${dir}/kit/explain kit_explain ${name}_validator)
  part(${name}_problem "${dir}/catalog/${name}_*.cpp" ${dir}/catalog catalog_headers ${name}_explain ${name}_validator)
  set(data ${CMAKE_BINARY_DIR}/problem_data/${name})
  file(READ ${dir}/examples/${name}.in text)
  # The statement of a judge's package (problems/NAME_statement.md), where the problem has one.
  set(statement "")
  if(EXISTS ${dir}/problems/${name}_statement.md)
    file(READ ${dir}/problems/${name}_statement.md statement)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dir}/problems/${name}_statement.md)
  endif()
  file(CONFIGURE OUTPUT ${data}/examples_data.h
       CONTENT "// Generated from examples/${name}.in and problems/${name}_statement.md at configure time.\n#pragma once\ninline constexpr const char* ${name}_example = R\"EXAMPLE(@text@)EXAMPLE\";\ninline constexpr const char* ${name}_statement = R\"STATEMENT(@statement@)STATEMENT\";\n"
       @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dir}/examples/${name}.in)
  target_include_directories(${name}_problem PRIVATE ${data})

  set_property(GLOBAL APPEND PROPERTY SOLVERS_ALL_PROBLEMS ${name})
  set_property(GLOBAL PROPERTY SOLVERS_PROBLEM_DIR_${name} ${dir})
  if(ARG_TEST_ONLY)
    set_property(GLOBAL APPEND PROPERTY SOLVERS_TEST_PROBLEMS ${name})
  else()
    set_property(GLOBAL APPEND PROPERTY SOLVERS_PROBLEMS ${name})
  endif()
endfunction()

# The problems the built and installed tools know, in the order of their lines; with_tests: the tests' too.
function(problem_list out)
  cmake_parse_arguments(ARG "WITH_TESTS" "" "" ${ARGN})
  get_property(list GLOBAL PROPERTY SOLVERS_PROBLEMS)
  if(ARG_WITH_TESTS)
    get_property(tests GLOBAL PROPERTY SOLVERS_TEST_PROBLEMS)
    list(APPEND list ${tests})
  endif()
  set(${out} ${list} PARENT_SCOPE)
endfunction()

# A registry library (a catalog) `target` over the problems `names`: registry.cpp and a generated list of their descriptors.
function(add_catalog target)
  set(names ${ARGN})
  set(code "// Generated from the problem list (add_problem) at configure time.\n#include \"problem.h\"\n\n")
  set(entries)
  foreach(name ${names})
    string(APPEND code "const Problem& ${name}_problem();\n")
    list(APPEND entries "&${name}_problem()")
  endforeach()
  list(JOIN entries ", " entries)
  string(APPEND code "\nconst std::vector<const Problem*>& all_problems() {\n"
         "    static const std::vector<const Problem*> problems{${entries}};\n    return problems;\n}\n")
  set(list_file ${CMAKE_BINARY_DIR}/problem_data/${target}_list.cpp)
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${code}")
  add_library(${target} STATIC ${PROJECT_SOURCE_DIR}/catalog/registry.cpp ${list_file})
  list(TRANSFORM names APPEND _problem)
  target_link_libraries(${target} PUBLIC catalog_headers ${names} PRIVATE kit_flags)
endfunction()
