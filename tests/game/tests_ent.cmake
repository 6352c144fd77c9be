# The entry screen's tests assemble their scripts with q8asm's library, write the screen's sprite
# definitions with the fixture builder of tools/sprite_data and drive the screen under the root task.
if(TARGET game_entry_window_test)
  target_link_libraries(game_entry_window_test PRIVATE tessaly_game_app tessaly_script_asm
                        tessaly_sprite_data_writer)
endif()
# The name dialog's Xvfb test looks at its private X server through the probe harness's Xlib calls.
if(TARGET game_name_entry_dialog_xvfb_test)
  find_package(X11 REQUIRED)
  target_link_libraries(game_name_entry_dialog_xvfb_test PRIVATE X11::X11)
endif()
