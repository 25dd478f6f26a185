# The mixing run: one poll tick's processing against the time its frames take on the line.
add_executable(bench_mixing ${CMAKE_CURRENT_LIST_DIR}/bench_mixing.cpp)
target_link_libraries(bench_mixing PRIVATE blend_mixing blend_production benchmark::benchmark)
