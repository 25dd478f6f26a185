# A production report ("DET") over a date range of 10,000 batches in batch tables of 100,000 and
# 1,000,000: the walk starts at the range through the date index, so the time should follow the
# range, not the table (the goal: the larger table costs under 1.2 times the smaller).
add_executable(bench_reports ${CMAKE_CURRENT_LIST_DIR}/bench_reports.cpp)
target_link_libraries(bench_reports PRIVATE blend_reports benchmark::benchmark)
