# The picture area: a full redraw of the viewer's plot (axes, eight spectra) through the engine into
# the area's images, at 1x and 2x, beside a clear-and-copy baseline.
add_executable(bench_area ${CMAKE_CURRENT_LIST_DIR}/bench_area.cpp)
target_link_libraries(bench_area PRIVATE toolkit engine store Qt6::Widgets benchmark::benchmark)
target_include_directories(bench_area PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests/support)
target_compile_definitions(bench_area PRIVATE
    ZENTAVO_REAL_SPECTRA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
