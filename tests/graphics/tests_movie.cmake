# The movie tests make their clips with the test-movie writer (platform/movie_writer).
foreach(test platform_movie_test graphics_movie_player_test graphics_movie_window_test)
  if(TARGET ${test} AND TARGET tessaly_movie_writer)
    target_link_libraries(${test} PRIVATE tessaly_movie_writer)
  endif()
endforeach()
# The movie's real-window test reads the window back through Xlib.
if(TARGET graphics_movie_window_test)
  find_package(X11 REQUIRED)
  target_link_libraries(graphics_movie_window_test PRIVATE X11::X11)
endif()
