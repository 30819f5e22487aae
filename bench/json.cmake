# json_bench: encoding a dashboard-sized state, the tree-and-dump way the
# encoder used to work beside the streaming writer. It builds its state from
# the tests' sample save, so it is built only with the tests.
if(TARGET kv_test_support)
  find_package(benchmark REQUIRED)
  add_executable(json_bench ${CMAKE_CURRENT_LIST_DIR}/json_bench.cc)
  target_link_libraries(json_bench PRIVATE kv_app kv_test_support benchmark::benchmark)
endif()
