# Which of the test switches a program's file names, as text or as UTF-16
# (the Windows programs read the environment in UTF-16).
#
#   cmake -DPROGRAM=<file> -DSWITCHES=<a;b;c> -DEXPECT=none|all -P check_switches.cmake
#
# EXPECT=none: an installed program, which must read none of them;
# EXPECT=all: its test variant, which reads them all (so that this check
# sees the names where they are).
file(READ ${PROGRAM} bytes HEX)
set(found)
set(missing)
foreach(name ${SWITCHES})
  string(HEX ${name} text)
  string(REGEX REPLACE "(..)" "\\100" wide ${text})
  string(FIND "${bytes}" "${text}" at_text)
  string(FIND "${bytes}" "${wide}" at_wide)
  if(at_text EQUAL -1 AND at_wide EQUAL -1)
    list(APPEND missing ${name})
  else()
    list(APPEND found ${name})
  endif()
endforeach()
if(EXPECT STREQUAL "none" AND found)
  message(FATAL_ERROR "${PROGRAM} reads the test switches ${found}")
elseif(EXPECT STREQUAL "all" AND missing)
  message(FATAL_ERROR "${PROGRAM} does not name ${missing}")
endif()
message(STATUS "${PROGRAM}: ${EXPECT} of ${SWITCHES}")
