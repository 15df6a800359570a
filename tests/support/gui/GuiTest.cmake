# zx_add_gui_test(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>]
#                 [ENV <VAR=value...>] [TIMEOUT <seconds>])
# A GoogleTest program of GUI tests (tests/support/gui/GuiTest.h): linked with
# the harness and its main, labelled "gui" (add "threads" for tests that
# exercise threads, so that they run under ThreadSanitizer too). It runs in an
# X server of its own (run-in-own-display starts one Xvfb per test program),
# so that its real clicks and keys never reach another test's windows.
# Use it from any test directory with
#   include(${CMAKE_SOURCE_DIR}/tests/support/gui/GuiTest.cmake)
function(zx_add_gui_test name)
  cmake_parse_arguments(G "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  set(env ZX_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots ${G_ENV})
  # The sanitizers read their options before main: the suppressions of the
  # system libraries (GTK, GLib, fontconfig, Mesa) come with every run.
  if(ZX_SANITIZE STREQUAL "address")
    list(APPEND env "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0")
  elseif(ZX_SANITIZE STREQUAL "thread")
    list(APPEND env "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_SOURCE_DIR}/tests/support/tsan.supp")
  endif()
  if(NOT G_TIMEOUT)
    set(G_TIMEOUT 600)
  endif()
  zx_add_test(${name}
    SOURCES ${G_SOURCES} $<TARGET_OBJECTS:zxguitest_main>
    LIBS ${G_LIBS} zxguitest
    LABELS gui ${G_LABELS}
    ENV ${env}
    TIMEOUT ${G_TIMEOUT}
    LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/gui/run-in-own-display)
endfunction()
