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

# The user guide (pages and pictures) beside the library, where the panel's "Online Help..."
# finds it.
file(GLOB_RECURSE ZEM_HELP_DOCS CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/docs/user
  ${PROJECT_SOURCE_DIR}/docs/user/*.md ${PROJECT_SOURCE_DIR}/docs/user/*.png ${PROJECT_SOURCE_DIR}/docs/user/*.jpg)
set(ZEM_HELP_OUTPUTS "")
foreach(doc IN LISTS ZEM_HELP_DOCS)
  set(out ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/help/${doc})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/docs/user/${doc} ${out}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/user/${doc})
  list(APPEND ZEM_HELP_OUTPUTS ${out})
endforeach()
add_custom_target(zem_help_docs ALL DEPENDS ${ZEM_HELP_OUTPUTS})
add_dependencies(ZemWinForms_18_ zem_help_docs)
