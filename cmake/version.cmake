# The one version of every program, package and page, from git:
#   on a tag v1.1.0                1.1.0
#   after it                       1.1.0+git20261225.12.3dabce5 (the commit's date in UTC, the
#                                  commits since the tag, the short hash)
#   no tag in the history          VERSION's number, followed the same way (the commits counted
#                                  from the first)
#   no git (a copy of the sources) VERSION's number alone
# so that apt orders a build after the release it follows, before the next,
# and two builds of one day by their commits. TUTOR_VERSION is that text,
# TUTOR_COMMIT the short hash, TUTOR_BUILD_COUNT the commits since the tag (0
# on it), TUTOR_VERSION_NUMBER the numbers alone (1.1.0), TUTOR_MSI_VERSION
# the Windows Installer's three numbers, ordered the same way: the release's
# major and minor, then its patch times 1000 plus the commits since it (1.1.0
# and its builds 1.1.1 to 1.1.999, 1.1.1 1.1.1000; 999 commits at most), and
# TUTOR_SOURCE_DATE_EPOCH the commit's time, for dates and time stamps that must not change between builds
# of the same sources (SOURCE_DATE_EPOCH in the environment wins).
file(STRINGS ${CMAKE_SOURCE_DIR}/VERSION TUTOR_VERSION_NUMBER LIMIT_COUNT 1)
string(STRIP "${TUTOR_VERSION_NUMBER}" TUTOR_VERSION_NUMBER)
set(TUTOR_VERSION ${TUTOR_VERSION_NUMBER})
set(TUTOR_SOURCE_DATE_EPOCH "")
set(TUTOR_COMMIT unknown)
set(TUTOR_BUILD_COUNT 0)

find_package(Git QUIET)
if(GIT_FOUND)
  # Only the sources' own repository, not one they were unpacked into.
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE tutor_git_top
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE tutor_git_failed)
  if(NOT tutor_git_failed)
    file(REAL_PATH "${tutor_git_top}" tutor_git_top)
    file(REAL_PATH "${CMAKE_SOURCE_DIR}" tutor_source_top)
    if(NOT tutor_git_top STREQUAL tutor_source_top)
      set(tutor_git_failed TRUE)
    endif()
  endif()
endif()
if(GIT_FOUND AND NOT tutor_git_failed)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=7 HEAD
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE tutor_git_hash OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(TUTOR_COMMIT ${tutor_git_hash})
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct HEAD
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE TUTOR_SOURCE_DATE_EPOCH
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --match v[0-9]* --abbrev=0 HEAD
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE tutor_git_tag
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE tutor_no_tag)
  execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --match v[0-9]* --exact-match HEAD
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE tutor_not_on_tag)
  if(NOT tutor_no_tag)
    string(REGEX REPLACE "^v" "" TUTOR_VERSION_NUMBER "${tutor_git_tag}")
  endif()
  if(tutor_not_on_tag)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC
                            ${GIT_EXECUTABLE} log -1 --format=%cd --date=format-local:%Y%m%d HEAD
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE tutor_git_date
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(tutor_no_tag)
      set(tutor_since HEAD)
    else()
      set(tutor_since ${tutor_git_tag}..HEAD)
    endif()
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count ${tutor_since}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE TUTOR_BUILD_COUNT OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(TUTOR_VERSION "${TUTOR_VERSION_NUMBER}+git${tutor_git_date}.${TUTOR_BUILD_COUNT}.${tutor_git_hash}")
  else()
    set(TUTOR_VERSION ${TUTOR_VERSION_NUMBER})
  endif()
  # A new commit or checkout configures again, so the version follows it.
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE tutor_git_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
  foreach(file logs/HEAD HEAD)
    if(EXISTS ${tutor_git_dir}/${file})
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tutor_git_dir}/${file})
      break()
    endif()
  endforeach()
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/VERSION)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(TUTOR_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
endif()
string(REPLACE "." ";" tutor_msi_parts "${TUTOR_VERSION_NUMBER}.0.0")
list(GET tutor_msi_parts 0 tutor_msi_major)
list(GET tutor_msi_parts 1 tutor_msi_minor)
list(GET tutor_msi_parts 2 tutor_msi_patch)
set(tutor_msi_count ${TUTOR_BUILD_COUNT})
if(tutor_msi_count GREATER 999)
  set(tutor_msi_count 999)
endif()
math(EXPR tutor_msi_build "${tutor_msi_patch} * 1000 + ${tutor_msi_count}")
set(TUTOR_MSI_VERSION "${tutor_msi_major}.${tutor_msi_minor}.${tutor_msi_build}")
message(STATUS "Talliveronska ${TUTOR_VERSION}")
# For scripts (./dev release): the version as this build has it.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/version.txt CONTENT "${TUTOR_VERSION}\n")
