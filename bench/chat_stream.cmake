# chat_stream_bench: one coach chat turn against a fake vendor that streams
# a huge (or endless) answer: time, pieces handed on and peak memory. It
# uses the tests' fake vendors, so it is built only with the tests.
if(TARGET kv_test_support)
  add_executable(chat_stream_bench ${CMAKE_CURRENT_LIST_DIR}/chat_stream_bench.cc)
  target_link_libraries(chat_stream_bench PRIVATE kv_advisor kv_test_support)
endif()
