# The mixing run: one poll tick's processing against the time its frames take on the line.
add_executable(bench_mixing ${CMAKE_CURRENT_LIST_DIR}/bench_mixing.cpp)
target_link_libraries(bench_mixing PRIVATE blend_mixing blend_production benchmark::benchmark)
# Whole orders on plantsim, sped up: a batch's cycle time against the plant's floor, and the
# blend's accuracy with the learned correction off and on.
add_executable(bench_mixing_plant ${CMAKE_CURRENT_LIST_DIR}/bench_mixing_plant.cpp)
target_link_libraries(bench_mixing_plant PRIVATE blend_mixing blend_production
                      benchmark::benchmark)
target_compile_definitions(bench_mixing_plant PRIVATE PLANTSIM_PATH="$<TARGET_FILE:plantsim>")
add_dependencies(bench_mixing_plant plantsim)
