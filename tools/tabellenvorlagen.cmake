# The table-file writer shared by the template generator, the tests and the benchmarks.
add_library(trelvano_tablebuilder STATIC ${CMAKE_SOURCE_DIR}/tests/fixtures/table_builder.cpp
            ${CMAKE_SOURCE_DIR}/tests/fixtures/table_builder.h)
target_include_directories(trelvano_tablebuilder PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(trelvano_tablebuilder PUBLIC trelvano_platform)

# The empty table templates beside the program, written from one declared field list.
add_executable(trelvano_tabellenvorlagen ${CMAKE_SOURCE_DIR}/tools/tabellenvorlagen.cpp)
target_link_libraries(trelvano_tabellenvorlagen PRIVATE trelvano_tablebuilder)
set(_vorlagen ${TRELVANO_PROGRAM_DIR}/person.fct ${TRELVANO_PROGRAM_DIR}/cmddat1.fct
    ${TRELVANO_PROGRAM_DIR}/cmddat2.fct)
add_custom_command(OUTPUT ${_vorlagen}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:trelvano_tabellenvorlagen> ${TRELVANO_PROGRAM_DIR}
  DEPENDS trelvano_tabellenvorlagen
  COMMENT "Writing the table templates"
  VERBATIM)
add_custom_target(trelvano_table_templates DEPENDS ${_vorlagen})
add_dependencies(trelvano_program_files trelvano_table_templates)
