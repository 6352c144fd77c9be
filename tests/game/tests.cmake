# The program test writes its data folders with the writer under tools/script_data.
if(TARGET game_engine_program_test)
  target_link_libraries(game_engine_program_test PRIVATE tessaly_script_data_writer)
endif()
