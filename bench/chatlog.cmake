# chatlog_bench: the chat log follower (first poll, steady poll, line parser)
# and install detection across Wine prefixes, each beside its floor.
find_package(benchmark REQUIRED)
add_executable(chatlog_bench ${CMAKE_CURRENT_LIST_DIR}/chatlog_bench.cc)
target_link_libraries(chatlog_bench PRIVATE kv_chatlog kv_wow benchmark::benchmark)
