# Files and pictures: filters, file manager, plug-ins (included from tests.cmake).
#
# Test plug-ins: shared libraries exporting the plug-in call set, all in one folder that the tests
# make the program's plug-in folder.
set(TESSALY_TEST_PLUGIN_DIR ${CMAKE_BINARY_DIR}/tests/plugins)
set(tessaly_test_plugins)
function(tessaly_test_plugin name source)
  add_library(${name} MODULE ${CMAKE_CURRENT_SOURCE_DIR}/foundation/pictures/test_plugins/${source})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so" CXX_VISIBILITY_PRESET hidden
                        LIBRARY_OUTPUT_DIRECTORY ${TESSALY_TEST_PLUGIN_DIR})
  set(tessaly_test_plugins ${tessaly_test_plugins} ${name} PARENT_SCOPE)
endfunction()
tessaly_test_plugin(test_picture_plugin picture_plugin.cpp)
tessaly_test_plugin(test_picture_export_plugin picture_plugin.cpp TEST_PLUGIN_EXPORT_FILTER)
tessaly_test_plugin(test_picture_no_is_supported_plugin picture_plugin.cpp TEST_PLUGIN_WITHOUT_IS_SUPPORTED)
tessaly_test_plugin(test_picture_no_preview_plugin picture_plugin.cpp TEST_PLUGIN_WITHOUT_PREVIEW)
tessaly_test_plugin(test_archive_plugin archive_plugin.cpp)

foreach(test plugin_filter file_manager)
  if(TARGET foundation_${test}_test)
    add_dependencies(foundation_${test}_test ${tessaly_test_plugins})
    target_compile_definitions(foundation_${test}_test PRIVATE TESSALY_TEST_PLUGIN_DIR="${TESSALY_TEST_PLUGIN_DIR}")
  endif()
endforeach()

# Archives for the archive filter, file manager and tool tests come from the writer under tools/gca.
foreach(test archive_filter file_manager picture_to_bmp)
  if(TARGET foundation_${test}_test)
    target_link_libraries(foundation_${test}_test PRIVATE tessaly_archive_writer)
  endif()
endforeach()
if(TARGET foundation_picture_to_bmp_test AND TARGET picture_to_bmp)
  add_dependencies(foundation_picture_to_bmp_test picture_to_bmp)
  target_compile_definitions(foundation_picture_to_bmp_test PRIVATE
    PICTURE_TO_BMP_PATH="$<TARGET_FILE:picture_to_bmp>")
endif()
