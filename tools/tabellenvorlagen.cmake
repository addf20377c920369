# The table-file writer shared by the template generator, the tests and the benchmarks.
add_library(trelvano_tablebuilder STATIC ${CMAKE_SOURCE_DIR}/tests/fixtures/table_builder.cpp
            ${CMAKE_SOURCE_DIR}/tests/fixtures/table_builder.h)
target_include_directories(trelvano_tablebuilder PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(trelvano_tablebuilder PUBLIC trelvano_platform)
