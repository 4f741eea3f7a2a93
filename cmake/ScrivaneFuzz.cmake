# libFuzzer targets.
#
# libFuzzer needs clang. When the sanitizer build is itself a clang build
# (as scripts/test.sh makes it), every object in it is compiled with
# -fsanitize=fuzzer-no-link as well and the fuzz programs are linked from
# the same libraries, in <build>/fuzz: the readers are compiled once (at
# -O1, as scripts/test.sh configures that build, like the build below). A
# build with g++, which has no libFuzzer, configures a second build of the
# same tree with clang in <build>/fuzz-build (SCRIVANE_FUZZ_BUILD=ON) when
# a clang with the fuzzer runtime is installed. Either way the build
# registers one CTest test per fuzz program that runs it over its seed
# corpus and a fixed number of inputs (see run_fuzz_target.sh): a count,
# not a time, so that a busy machine runs the same inputs, only slower, and
# a quiet one does not stop early.
#
# scrivane_fuzz(NAME name SOURCES a.cpp LIBS lib... CORPUS folder
#               [DEPENDS target...] [RUNS n] [SEEDS_ONLY])
# declares one fuzz program. SEEDS_ONLY runs the seeds and nothing else.

set(SCRIVANE_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz-build)

# Whether the compiler cxx can build and link a libFuzzer program with the
# sanitizers.
function(scrivane_fuzz_probe result cxx)
  set(${result} OFF PARENT_SCOPE)
  set(dir ${CMAKE_BINARY_DIR}/CMakeFiles/fuzz-probe)
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/probe.cpp
    "#include <cstddef>\n#include <cstdint>\n"
    "extern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n")
  execute_process(
    COMMAND ${cxx} -fsanitize=fuzzer,address,undefined ${dir}/probe.cpp -o ${dir}/probe
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(status EQUAL 0)
    set(${result} ON PARENT_SCOPE)
  endif()
endfunction()

# In the main build: the clang build of the fuzz programs, as an external
# project that is configured and brought up to date with every build.
function(scrivane_fuzz_external_build)
  include(ExternalProject)
  # Only the deliverables whose code is fuzzed (and what they need).
  set(folders print browser editor convert tableparse mail)
  list(JOIN folders "|" only)
  set(args
    -DCMAKE_C_COMPILER=${SCRIVANE_FUZZ_CC}
    -DCMAKE_CXX_COMPILER=${SCRIVANE_FUZZ_CXX}
    -DCMAKE_BUILD_TYPE=Debug
    -DSCRIVANE_FUZZ_BUILD=ON
    -DSCRIVANE_FUZZ=OFF
    -DSCRIVANE_TESTS=OFF
    -DSCRIVANE_BENCH=OFF
    -DSCRIVANE_ONLY=${only})
  foreach(launcher CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER)
    if(${launcher})
      list(APPEND args -D${launcher}=${${launcher}})
    endif()
  endforeach()
  ExternalProject_Add(scrivane_fuzz_build
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${SCRIVANE_FUZZ_DIR}
    PREFIX ${CMAKE_BINARY_DIR}/fuzz-build-steps
    CMAKE_GENERATOR ${CMAKE_GENERATOR}
    LIST_SEPARATOR |
    CMAKE_ARGS ${args}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${SCRIVANE_FUZZ_DIR} --target scrivane_fuzz_targets
                  -j ${SCRIVANE_FUZZ_JOBS}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
endfunction()

# Everything the fuzz programs link is instrumented for coverage and
# checked by the sanitizers.
# Coverage leaves out the functions of coverage_ignorelist.txt. The
# compiler cache does not read that file, so it is named by its contents:
# a changed list is a changed command line, never a stale object.
macro(scrivane_fuzz_instrument)
  set(ignorelist ${CMAKE_SOURCE_DIR}/cmake/fuzz_support/coverage_ignorelist.txt)
  file(SHA1 ${ignorelist} ignorelist_hash)
  string(SUBSTRING ${ignorelist_hash} 0 12 ignorelist_hash)
  set(ignorelist_copy ${CMAKE_BINARY_DIR}/coverage_ignorelist-${ignorelist_hash}.txt)
  configure_file(${ignorelist} ${ignorelist_copy} COPYONLY)
  add_compile_options(-fsanitize=fuzzer-no-link -fsanitize-coverage-ignorelist=${ignorelist_copy})
  add_custom_target(scrivane_fuzz_targets)
  add_library(scrivane_fuzz_options OBJECT ${CMAKE_SOURCE_DIR}/cmake/fuzz_support/sanitizer_options.cpp)
  set(SCRIVANE_FUZZ_PROGRAMS ${CMAKE_BINARY_DIR}/fuzz)
endmacro()

if(SCRIVANE_FUZZ_BUILD)
  # -O1 keeps the runs fast enough to matter.
  add_compile_options(-O1 -g -fno-omit-frame-pointer
                      -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  scrivane_fuzz_instrument()
elseif(SCRIVANE_FUZZ AND SCRIVANE_TESTS)
  set(SCRIVANE_FUZZ_JOBS 3 CACHE STRING "Parallel jobs of a separate clang build of the fuzz targets")
  set(fuzz_available OFF)
  if(SCRIVANE_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    scrivane_fuzz_probe(fuzz_available ${CMAKE_CXX_COMPILER})
  endif()
  if(fuzz_available)
    message(STATUS "Fuzz targets: built in this build, in ${CMAKE_BINARY_DIR}/fuzz")
    set(SCRIVANE_FUZZ_IN_TREE ON)
    scrivane_fuzz_instrument()
  else()
    find_program(SCRIVANE_FUZZ_CXX NAMES clang++ clang++-16 clang++-15 clang++-14)
    find_program(SCRIVANE_FUZZ_CC NAMES clang clang-16 clang-15 clang-14)
    if(SCRIVANE_FUZZ_CXX AND SCRIVANE_FUZZ_CC)
      scrivane_fuzz_probe(fuzz_available ${SCRIVANE_FUZZ_CXX})
    endif()
    if(fuzz_available)
      message(STATUS "Fuzz targets: built with ${SCRIVANE_FUZZ_CXX} in ${SCRIVANE_FUZZ_DIR}")
      set(SCRIVANE_FUZZ_PROGRAMS ${SCRIVANE_FUZZ_DIR}/fuzz)
      scrivane_fuzz_external_build()
    else()
      message(STATUS "Fuzz targets: skipped (no clang++ with libFuzzer; install clang and libclang-rt-14-dev)")
      set(SCRIVANE_FUZZ OFF)
    endif()
  endif()
endif()

function(scrivane_fuzz)
  cmake_parse_arguments(F "SEEDS_ONLY" "NAME;CORPUS;RUNS" "SOURCES;LIBS;DEPENDS" ${ARGN})
  if(NOT IS_ABSOLUTE ${F_CORPUS})
    set(F_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/${F_CORPUS})
  endif()
  if(SCRIVANE_FUZZ_BUILD OR SCRIVANE_FUZZ_IN_TREE)
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS} scrivane_fuzz_options)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    if(F_DEPENDS)
      add_dependencies(${F_NAME} ${F_DEPENDS})
    endif()
    add_dependencies(scrivane_fuzz_targets ${F_NAME})
  endif()
  if(SCRIVANE_FUZZ AND SCRIVANE_TESTS AND NOT SCRIVANE_FUZZ_BUILD)
    if(NOT F_RUNS)
      set(F_RUNS 4000)
    endif()
    set(mode mutate)
    if(F_SEEDS_ONLY)
      set(mode seeds)
    endif()
    add_test(NAME ${F_NAME}
             COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/run_fuzz_target.sh
                     ${SCRIVANE_FUZZ_PROGRAMS}/${F_NAME} ${F_CORPUS}
                     ${CMAKE_BINARY_DIR}/fuzz-runs/${F_NAME} ${mode} ${F_RUNS})
    # The run stops after RUNS inputs; an input that hangs is stopped by
    # the program's own per-input limit (run_fuzz_target.sh), well inside
    # this one, which only catches a run that hangs outside any input.
    set_tests_properties(${F_NAME} PROPERTIES
      LABELS fuzz TIMEOUT 1800
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()
