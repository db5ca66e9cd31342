# The one version of every program, package and page, from git:
#   on a tag v1.1.0                1.1.0
#   after it                       1.1.0+git20261225.3dabce5 (the commit's date in UTC, its short hash)
#   no tag in the history          VERSION's number, followed the same way
#   no git (a copy of the sources) VERSION's number alone
# TUTOR_VERSION is that text, TUTOR_COMMIT the short hash, TUTOR_VERSION_NUMBER
# the numbers alone (1.1.0) for formats that take nothing else (an MSI), and
# TUTOR_SOURCE_DATE_EPOCH the commit's time, for dates and time stamps that must not change between builds
# of the same sources (SOURCE_DATE_EPOCH in the environment wins).
file(STRINGS ${CMAKE_SOURCE_DIR}/VERSION TUTOR_VERSION_NUMBER LIMIT_COUNT 1)
string(STRIP "${TUTOR_VERSION_NUMBER}" TUTOR_VERSION_NUMBER)
set(TUTOR_VERSION ${TUTOR_VERSION_NUMBER})
set(TUTOR_SOURCE_DATE_EPOCH "")
set(TUTOR_COMMIT unknown)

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
    set(TUTOR_VERSION "${TUTOR_VERSION_NUMBER}+git${tutor_git_date}.${tutor_git_hash}")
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
message(STATUS "Talliveronska ${TUTOR_VERSION}")
# For scripts (./dev release): the version as this build has it.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/version.txt CONTENT "${TUTOR_VERSION}\n")
