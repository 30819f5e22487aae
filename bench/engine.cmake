# engine_bench: save-to-inbox latency under the real scan loop, the cost of one
# scan over 500 unchanged character files, and the engine's idle CPU. It uses
# the tests' fake Anthropic API, so it is built only with the tests.
if(TARGET kv_test_support)
  add_executable(engine_bench ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cc)
  target_link_libraries(engine_bench PRIVATE kv_engine kv_test_support)
  # A game folder with many characters, for the server benchmarks.
  add_executable(make_game ${CMAKE_CURRENT_LIST_DIR}/make_game.cc)
  target_link_libraries(make_game PRIVATE kv_test_support)
endif()
