# bnet_cache_bench: the picture cache's warm icon and its start-up pruning.
find_package(benchmark REQUIRED)
add_executable(bnet_cache_bench ${CMAKE_CURRENT_LIST_DIR}/bnet_cache_bench.cc)
target_link_libraries(bnet_cache_bench PRIVATE kv_bnet benchmark::benchmark)
