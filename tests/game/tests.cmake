# The application's tests write their data folders with the writer under tools/script_data.
if(TARGET game_game_application_test)
  target_link_libraries(game_game_application_test PRIVATE tessaly_script_data_writer)
endif()

# The demo's test runs the game program, q8run and tessaly_mkdemo as processes on a copy of the
# build's demo data, the game in a real window on a private Xvfb that it looks at through Xlib.
if(TARGET game_demo_test)
  find_package(X11 REQUIRED)
  find_package(PNG REQUIRED)
  target_link_libraries(game_demo_test PRIVATE X11::X11 PNG::PNG)
  target_compile_definitions(game_demo_test PRIVATE
    TESSALY_GAME_EXE="$<TARGET_FILE:tessaly>" TESSALY_Q8RUN_EXE="$<TARGET_FILE:q8run>"
    TESSALY_MKDEMO_EXE="$<TARGET_FILE:tessaly_mkdemo>")
  add_dependencies(game_demo_test tessaly q8run tessaly_mkdemo tessaly_demo_data)
endif()

# The game window's test starts the game program on the build's demo data on a private Xvfb and
# looks at its window through Xlib.
if(TARGET game_game_window_xvfb_test)
  find_package(X11 REQUIRED)
  target_link_libraries(game_game_window_xvfb_test PRIVATE X11::X11)
  target_compile_definitions(game_game_window_xvfb_test PRIVATE
    TESSALY_GAME_EXE="$<TARGET_FILE:tessaly>" TESSALY_MKDEMO_EXE="$<TARGET_FILE:tessaly_mkdemo>")
  add_dependencies(game_game_window_xvfb_test tessaly tessaly_mkdemo tessaly_demo_data)
endif()
