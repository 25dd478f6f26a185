# The table engine on a work-document table of 1,000,000 records (BLEND_BENCH_RECORDS for a
# smaller run), side by side with its native peers in the same run: shapelib's dBase reader
# (libshp-dev), SQLite in WAL mode (libsqlite3-dev), the sqlite3 shell's CSV output (sqlite3)
# and a plain read() of the same file; a summary table of the ratios closes the run.
find_package(SQLite3 REQUIRED)
find_library(SHAPELIB shp REQUIRED)
add_executable(bench_table ${CMAKE_CURRENT_LIST_DIR}/bench_table.cpp)
target_link_libraries(bench_table PRIVATE blend_data benchmark::benchmark SQLite::SQLite3 ${SHAPELIB})
# blendtab dump is measured as the operator runs it.
target_compile_definitions(bench_table PRIVATE BLENDTAB_PATH="$<TARGET_FILE:blendtab>")
add_dependencies(bench_table blendtab)

# The back-up of 1,000,000 documents and batches by blendtab, against cp and cp + fsync.
add_executable(bench_backup ${CMAKE_CURRENT_LIST_DIR}/bench_backup.cpp)
target_link_libraries(bench_backup PRIVATE blend_data benchmark::benchmark)
target_compile_definitions(bench_backup PRIVATE BLENDTAB_PATH="$<TARGET_FILE:blendtab>")
add_dependencies(bench_backup blendtab)
