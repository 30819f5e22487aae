# contribute_bench: the usage report from a large account file, and the
# problem-report endpoints against the tests' fake maker service, so it is
# built only with the tests.
if(TARGET kv_test_maker)
  add_executable(contribute_bench ${CMAKE_CURRENT_LIST_DIR}/contribute_bench.cc)
  target_link_libraries(contribute_bench PRIVATE kv_app kv_contribute kv_test_maker PkgConfig::SODIUM)
endif()
