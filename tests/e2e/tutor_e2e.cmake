# tutor_add_e2e_tests(<area>): every *.cpp of the calling folder becomes the
# test program e2e_<area>, linked with the tmux harness (tests/e2e), labelled
# e2e, built after the two programs whose paths it gets as TUTOR_BINARY and
# SCORECLEAN_BINARY. What follows the area are more properties of each test.
include_guard(GLOBAL)

function(tutor_add_e2e_tests area)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/tmux_session\\.cpp$")
  if(NOT sources)
    return()
  endif()
  add_executable(e2e_${area} ${sources})
  target_link_libraries(e2e_${area} PRIVATE e2e_support GTest::gtest_main)
  target_compile_definitions(e2e_${area} PRIVATE
    TUTOR_BINARY="$<TARGET_FILE:tutor>"
    SCORECLEAN_BINARY="$<TARGET_FILE:scoreclean>")
  add_dependencies(e2e_${area} tutor scoreclean)
  gtest_discover_tests(e2e_${area} PROPERTIES LABELS e2e ${ARGN} DISCOVERY_TIMEOUT 60)
endfunction()
