# Fails when a source file includes a header of ours from a folder its library may not use.
# Run as: cmake -DSOURCES=a;b -DALLOWED=platform;foundation/core -DSTAMP=file -P check_includes.cmake
# Project headers are included relative to the repository root ("foundation/core/stream.h"), so the
# folder of every project include can be read off its text.
cmake_policy(SET CMP0057 NEW)
set(project_roots platform foundation graphics sound_input script game bonus tools tests)
set(errors "")
foreach(source IN LISTS SOURCES)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*$" "\\1" header "${line}")
    string(REGEX MATCH "^[^/]+" root "${header}")
    if(NOT root IN_LIST project_roots)
      continue()
    endif()
    # A folder does not open its subfolders: allowing platform/movie does not allow platform/movie/x/.
    get_filename_component(folder "${header}" DIRECTORY)
    if(NOT folder IN_LIST ALLOWED)
      string(APPEND errors "${source}: includes \"${header}\", outside what its library may use (${ALLOWED})\n")
    endif()
  endforeach()
endforeach()
if(errors)
  message(FATAL_ERROR "${errors}")
endif()
file(WRITE "${STAMP}" "")
