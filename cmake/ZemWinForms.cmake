# The windows library: every window of the product, one folder per subsystem.
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTOUIC ON)
set(CMAKE_AUTORCC ON)

add_library(ZemWinForms_18_ SHARED)
zem_glob_sources(ZemWinForms_18_ host shell render materials lighting objects navigation)
target_include_directories(ZemWinForms_18_ PUBLIC
  ${PROJECT_SOURCE_DIR}
  ${PROJECT_SOURCE_DIR}/host)
target_link_libraries(ZemWinForms_18_ PUBLIC KyObjects Qt6::Core Qt6::Gui Qt6::Widgets PRIVATE ${CMAKE_DL_LIBS})
target_compile_definitions(ZemWinForms_18_ PRIVATE ZEM_BUILDING_WINFORMS)
set_target_properties(ZemWinForms_18_ PROPERTIES
  OUTPUT_NAME ZemWinForms_18_
  AUTOUIC_SEARCH_PATHS "${PROJECT_SOURCE_DIR}")
zem_target_warnings(ZemWinForms_18_)
