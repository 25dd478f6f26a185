# The station's start-up to its login window (offscreen) against a bare Qt dialog: CPU time,
# wall time and memory of each process when it has gone idle, waiting for the operator.
add_executable(bare_dialog ${CMAKE_CURRENT_LIST_DIR}/bare_dialog.cpp)
target_link_libraries(bare_dialog PRIVATE Qt6::Widgets)
add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/bench_startup.cpp)
target_link_libraries(bench_startup PRIVATE benchmark::benchmark)
target_compile_definitions(bench_startup PRIVATE
  BLENDCTL_PATH="$<TARGET_FILE:blendctl>"
  BLENDTAB_PATH="$<TARGET_FILE:blendtab>"
  BARE_DIALOG_PATH="$<TARGET_FILE:bare_dialog>")
add_dependencies(bench_startup blendctl blendtab bare_dialog)
