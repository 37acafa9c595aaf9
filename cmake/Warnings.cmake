add_compile_options(-Wall -Wextra -Wpedantic)
if(IRONSHIFT_WERROR)
  add_compile_options(-Werror)
endif()
if(IRONSHIFT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow,float-divide-by-zero -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow,float-divide-by-zero)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow,float-divide-by-zero)
endif()

# The sanitizers' settings for every test run: leaks are checked, with the
# suppressions for what the GL driver keeps. The software GL driver draws on
# the test's own thread (LP_NUM_THREADS=0): by default it starts two threads
# a core with each context and, when the context goes, lets its drawing
# threads end on their own, unjoined; one can still be ending while
# LeakSanitizer stops the process at its exit to look for leaks, which its
# tracer does not always survive. The pictures are the same either way.
set(IRONSHIFT_SANITIZER_ENV "ASAN_OPTIONS=detect_leaks=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp"
    "UBSAN_OPTIONS=print_stacktrace=1"
    "LP_NUM_THREADS=0")

# ironshift_module(NAME engine_core SOURCES a.cpp b.cpp DEPS engine_math)
function(ironshift_module)
  cmake_parse_arguments(M "" "NAME" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${M_NAME} STATIC ${M_SOURCES})
  target_link_libraries(${M_NAME} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
endfunction()

# ironshift_test(NAME test_engine_core SOURCES ... DEPS ...)
function(ironshift_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "${IRONSHIFT_SANITIZER_ENV}")
endfunction()
