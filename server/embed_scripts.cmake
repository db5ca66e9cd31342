# Writes OUT with the scripts TEACHER and PAGE as server::teacher_script and
# server::page_store_script.
set(text "// Written by the build from the scripts the server serves.\n#include \"server/http/server_scripts.h\"\n")
foreach(pair "teacher_script=${TEACHER}" "page_store_script=${PAGE}")
  string(REGEX REPLACE "=.*" "" name "${pair}")
  string(REGEX REPLACE "^[^=]*=" "" file "${pair}")
  file(READ ${file} content)
  string(APPEND text "const char* const server::${name} = R\"js_(${content})js_\";\n")
endforeach()
file(WRITE ${OUT} "${text}")
