# The tests of the Windows build, included from tests/CMakeLists.txt.
#
# GoogleTest comes from Debian's source package (/usr/src/googletest) and is
# built here with the cross compiler. The core's unit tests run as one test
# each under wine (the toolchain's emulator); the console edition's own
# tests are in tests/windows/.
set(TUTOR_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian package googletest)")
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${TUTOR_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# Every test of the build runs in one wine prefix under the build folder,
# made once by the fixture wine.prefix; its wine server stays up for the run.
set(TUTOR_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(wine_environment "TUTOR_WINEPREFIX=${TUTOR_WINEPREFIX}")
add_test(NAME wine.prefix COMMAND ${CMAKE_SOURCE_DIR}/platform/windows/wine-prefix ${TUTOR_WINEPREFIX} start)
set_tests_properties(wine.prefix PROPERTIES FIXTURES_SETUP wine LABELS wine TIMEOUT 120)
add_test(NAME wine.stop COMMAND ${CMAKE_SOURCE_DIR}/platform/windows/wine-prefix ${TUTOR_WINEPREFIX} stop)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine LABELS wine)

add_library(test_support STATIC ${CMAKE_SOURCE_DIR}/tests/support/fake_device.cpp
            ${CMAKE_SOURCE_DIR}/tests/support/screen_check.cpp)
target_link_libraries(test_support PUBLIC kit GTest::gtest)
target_compile_definitions(test_support PUBLIC TUTOR_GOLDEN_DIR="${CMAKE_SOURCE_DIR}/tests/golden")

# One program an area, run whole: a wine start for each of its cases would
# cost more than the cases.
function(tutor_add_tests area)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${area} ${sources})
  target_link_libraries(test_${area} PRIVATE test_support ${ARGN} GTest::gtest_main)
  target_compile_options(test_${area} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/windows/posix_calls.h)
  add_test(NAME unit.${area} COMMAND test_${area} --gtest_brief=1)
  set_tests_properties(unit.${area} PROPERTIES LABELS "unit;wine" FIXTURES_REQUIRED wine
                       ENVIRONMENT "${wine_environment}" TIMEOUT 600)
endfunction()

# The core's areas. The others test the terminal's platform (platform,
# platform_audio, bench, and scores with the POSIX store), run the terminal's
# programs (e2e*) or check the sources (layers).
set(TUTOR_WINDOWS_UNIT_AREAS kit theory exercises exercises2 shell game monkey)
foreach(area IN LISTS TUTOR_WINDOWS_UNIT_AREAS)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/${area} ${CMAKE_BINARY_DIR}/tests/${area})
endforeach()

add_subdirectory(${CMAKE_SOURCE_DIR}/tests/windows ${CMAKE_BINARY_DIR}/tests/windows)

# The programs under wine in tmux panes, driven by e2e_windows
# (tests/e2e_windows), a program of this machine that the terminal
# edition's build makes: one test a suite, each with its own timeout.
set(TUTOR_HOST_BUILD ${CMAKE_SOURCE_DIR}/build CACHE PATH
    "The terminal edition's build folder, which holds tests/e2e_windows/e2e_windows")
foreach(suite wine_screens wine_probe wine_play wine_sound)
  add_test(NAME wine.e2e.${suite}
           COMMAND ${TUTOR_HOST_BUILD}/tests/e2e_windows/e2e_windows --gtest_filter=${suite}.*)
  set_tests_properties(wine.e2e.${suite} PROPERTIES LABELS "e2e;wine" FIXTURES_REQUIRED wine TIMEOUT 900
                       ENVIRONMENT "TUTOR_WINDOWS_BUILD=${CMAKE_BINARY_DIR};TUTOR_WINEPREFIX=${TUTOR_WINEPREFIX}")
endforeach()
