# Build-wide flags and the helpers every directory uses to add its targets.

add_compile_options(-Wall -Wextra)
# GCC 12 at -O3 warns about overlapping copies inside std::string's own
# operator+ when a literal is prepended to a temporary string; the warning
# comes from the library's inlined code, not from ours.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()
if(ZX_WERROR)
  add_compile_options(-Werror)
endif()

if(ZX_SANITIZE STREQUAL "address")
  set(ZX_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(ZX_SANITIZE STREQUAL "thread")
  set(ZX_SAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT ZX_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ZX_SANITIZE must be empty, 'address' or 'thread'")
endif()
if(ZX_SAN_FLAGS)
  add_compile_options(${ZX_SAN_FLAGS})
  add_link_options(${ZX_SAN_FLAGS})
endif()

if(ZX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZX_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# zx_add_test(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>]
#             [ENV <VAR=value...>] [TIMEOUT <seconds>] [LAUNCHER <command...>])
# One GoogleTest executable, registered with CTest as one test; LAUNCHER is a
# command that runs it (the program and its arguments follow it).
function(zx_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV;LAUNCHER" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  add_test(NAME ${name} COMMAND ${T_LAUNCHER} $<TARGET_FILE:${name}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}"
                       ENVIRONMENT "${T_ENV}")
  if("threads" IN_LIST T_LABELS)
    add_dependencies(zx_thread_tests ${name})
  endif()
endfunction()

# Builds every test labelled "threads" (the ThreadSanitizer build builds only these).
add_custom_target(zx_thread_tests)

# zx_add_fuzzer(<name> SOURCES <files...> [LIBS <targets...>])
# A libFuzzer target; only built when ZX_FUZZ is on. Its seed corpus lives in
# tests/fuzz/corpus/<name>/.
function(zx_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ZX_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY ZX_FUZZERS ${name})
endfunction()

# zx_add_benchmark(<name> SOURCES <files...> [LIBS <targets...>])
function(zx_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()

# Builds every plug-in shipped with the program.
add_custom_target(zx_plugins)

# zx_add_plugin(<name> <output file name> SOURCES <files...> [LIBS <targets...>])
# A MODULE library written to the program's plug-in directory under its exact
# file name (e.g. "DirectedGraph.gc"); part of zx_plugins.
function(zx_add_plugin name filename)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${P_SOURCES})
  target_link_libraries(${name} PRIVATE zxcore ${P_LIBS})
  get_filename_component(base ${filename} NAME_WE)
  get_filename_component(ext ${filename} LAST_EXT)
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${base} SUFFIX ${ext}
                        LIBRARY_OUTPUT_DIRECTORY ${ZX_PLUGIN_DIR})
  add_dependencies(zx_plugins ${name})
endfunction()
