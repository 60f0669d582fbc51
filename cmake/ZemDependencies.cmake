# Third-party packages, all from Debian bookworm (see ./zem setup).
find_package(Threads REQUIRED)
find_package(embree 3 REQUIRED)
find_package(TBB REQUIRED)
find_package(OpenImageIO REQUIRED)
find_package(OpenEXR REQUIRED)
find_package(pugixml REQUIRED)
find_package(assimp REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Test)

# Debian's OpenImageIO export names an OpenCV include folder that is not installed.
foreach(tgt OpenImageIO::OpenImageIO OpenImageIO::OpenImageIO_Util)
  if(TARGET ${tgt})
    get_target_property(incs ${tgt} INTERFACE_INCLUDE_DIRECTORIES)
    if(incs)
      list(FILTER incs EXCLUDE REGEX "opencv4")
      set_target_properties(${tgt} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${incs}")
    endif()
  endif()
endforeach()

if(ZEM_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
