option(SCRIVANE_UNITY_TESTS "Compile each test program's sources in batches" ON)

# scrivane_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One GoogleTest executable registered with CTest. Each gets a settings
# folder and a temp folder of its own: it never touches the user's real
# settings, and programs that share fixed work-file names there (the print
# copy, the fax preview, hand-over sockets) cannot meet when CTest runs them
# side by side.
function(scrivane_test)
  if(NOT SCRIVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  # A test program's sources are compiled a few at a time in one unit: each
  # of them reads the same test, Qt and engine headers, which took more
  # than half of its compile time.
  set_target_properties(${T_NAME} PROPERTIES UNITY_BUILD ${SCRIVANE_UNITY_TESTS}
    UNITY_BUILD_BATCH_SIZE 8)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # The temp folder is made when the test runs (cmake/test_support/run_test.sh),
  # under the $TMPDIR of whoever runs it: configuring writes nothing outside
  # the build folder.
  add_test(NAME ${T_NAME}
           COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/test_support/run_test.sh ${T_NAME} $<TARGET_FILE:${T_NAME}>)
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "SCRIVANE_HOME=${CMAKE_BINARY_DIR}/testhome/${T_NAME};QT_QPA_PLATFORM=offscreen;SCRIVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT 600)
endfunction()

# scrivane_bench(NAME name SOURCES a.cpp LIBS lib1)
function(scrivane_bench)
  if(NOT SCRIVANE_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  # bench/bench_support.h; a benchmark that has its own main (to print the
  # ratios to its peers) takes it over benchmark_main's.
  target_include_directories(${B_NAME} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# scrivane_program_data(FILE ...)
# Files the build makes in the program folder (bin/, or a folder in it) for
# the programs to read at run time. The install puts exactly these beside the
# installed programs: anything else there (a build tool's source text, a log
# a test run left) stays behind.
function(scrivane_program_data)
  set_property(GLOBAL APPEND PROPERTY SCRIVANE_PROGRAM_DATA ${ARGN})
endfunction()
