# The movie tests make their clips with the test-movie writer (tools/movie_writer).
foreach(test platform_movie_test graphics_movie_player_test)
  if(TARGET ${test} AND TARGET tessaly_movie_writer)
    target_link_libraries(${test} PRIVATE tessaly_movie_writer)
  endif()
endforeach()
