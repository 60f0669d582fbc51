# Compiler settings shared by every target of ours.
set(ZEM_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wno-unused-parameter -Wno-missing-field-initializers)
if(ZEM_WARNINGS_AS_ERRORS)
  list(APPEND ZEM_WARNING_FLAGS -Werror)
endif()

set(ZEM_SANITIZE_FLAGS "")
if(ZEM_SANITIZE STREQUAL "address")
  set(ZEM_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(ZEM_SANITIZE STREQUAL "thread")
  set(ZEM_SANITIZE_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT ZEM_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ZEM_SANITIZE must be empty, 'address' or 'thread'")
endif()
if(ZEM_SANITIZE_FLAGS)
  add_compile_options(${ZEM_SANITIZE_FLAGS})
  add_link_options(${ZEM_SANITIZE_FLAGS})
endif()

# Applies our warnings to one of our own targets (never to third-party code).
function(zem_target_warnings target)
  target_compile_options(${target} PRIVATE ${ZEM_WARNING_FLAGS})
endfunction()

# Adds the .cpp files found in the given folders (relative to the source root) to a target.
# Globbing keeps independent folders from editing one shared list.
function(zem_glob_sources target)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.h
      ${PROJECT_SOURCE_DIR}/${dir}/*.ui ${PROJECT_SOURCE_DIR}/${dir}/*.qrc)
    target_sources(${target} PRIVATE ${found})
    # Ninja reruns moc only for headers it already knows; naming every header as a dependency of
    # the moc step makes a header that arrives later (a merge, a new window) get its moc run too.
    list(FILTER found INCLUDE REGEX "\\.h$")
    set_property(TARGET ${target} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS ${found})
    list(APPEND headers ${found})
  endforeach()
  # Those dependencies are order-only under Ninja, so a new header alone does not rerun moc. The moc
  # step does depend on every CMake file read while configuring: a listing of the headers, rewritten
  # only when the set of headers changes and read back here, makes moc rerun exactly then.
  string(REPLACE ";" "\n# " listing "${headers}")
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/ZemHeaders-${target}.cmake" CONTENT "# ${listing}\n" @ONLY)
  include("${CMAKE_BINARY_DIR}/ZemHeaders-${target}.cmake")
endfunction()

# Fuzzing builds instrument our code for libFuzzer and run it under AddressSanitizer and UBSan.
if(ZEM_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZEM_BUILD_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
