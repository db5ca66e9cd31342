# The Windows build's own test set-up, included from tests/CMakeLists.txt
# before the areas: the wine prefix every test runs in, and the programs'
# tests under wine in tmux.

# Every test of the build runs in one wine prefix under the build folder,
# made once by the fixture wine.prefix; its wine server stays up for the run.
set(TUTOR_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(wine_environment "TUTOR_WINEPREFIX=${TUTOR_WINEPREFIX}")
add_test(NAME wine.prefix COMMAND ${CMAKE_SOURCE_DIR}/platform/windows/wine-prefix ${TUTOR_WINEPREFIX} start)
set_tests_properties(wine.prefix PROPERTIES FIXTURES_SETUP wine LABELS wine TIMEOUT 120)
add_test(NAME wine.stop COMMAND ${CMAKE_SOURCE_DIR}/platform/windows/wine-prefix ${TUTOR_WINEPREFIX} stop)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine LABELS wine)

# Wine as the tests run it (wine-prefix, wine-run) writes nothing outside its
# prefix: no desktop entries, menus or icons in the home (winemenubuilder off).
add_test(NAME wine.writes_nothing_outside_its_prefix
         COMMAND ${CMAKE_SOURCE_DIR}/platform/windows/check-wine-home ${CMAKE_SOURCE_DIR} ${TUTOR_WINDOWS_MSI})
set_tests_properties(wine.writes_nothing_outside_its_prefix PROPERTIES LABELS wine TIMEOUT 300)

# The programs under wine in tmux panes, driven by e2e_windows
# (tests/e2e_windows), a program of this machine that the terminal
# edition's build makes: one test a suite, each with its own timeout.
set(TUTOR_HOST_BUILD ${CMAKE_SOURCE_DIR}/build CACHE PATH
    "The terminal edition's build folder, which holds tests/e2e_windows/e2e_windows")
foreach(suite wine_screens wine_probe wine_window wine_play wine_sound wine_package wine_table_rules wine_class_server)
  add_test(NAME wine.e2e.${suite}
           COMMAND ${TUTOR_HOST_BUILD}/tests/e2e_windows/e2e_windows --gtest_filter=${suite}.*)
  set_tests_properties(wine.e2e.${suite} PROPERTIES LABELS "e2e;wine" FIXTURES_REQUIRED wine TIMEOUT 900
                       ENVIRONMENT "TUTOR_WINDOWS_BUILD=${CMAKE_BINARY_DIR};TUTOR_WINEPREFIX=${TUTOR_WINEPREFIX}")
endforeach()
