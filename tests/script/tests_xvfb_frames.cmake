# The real-window test of the stage commands and the message system's buttons runs q8run twice per
# scene, headless and in a window on a private Xvfb that it looks at through Xlib; it writes its
# game folders with q8asm's assembler and the animation-script writer.
if(TARGET script_xvfb_frames_test)
  find_package(X11 REQUIRED)
  find_package(PNG REQUIRED)
  target_link_libraries(script_xvfb_frames_test PRIVATE tessaly_script_asm tessaly_sprite_data_writer X11::X11
                                                        PNG::PNG)
  target_compile_definitions(script_xvfb_frames_test PRIVATE TESSALY_Q8RUN_EXE="$<TARGET_FILE:q8run>")
  add_dependencies(script_xvfb_frames_test q8run)
endif()
