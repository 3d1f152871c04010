# The fuzz targets, shared by the libFuzzer build (fuzz/CMakeLists.txt) and
# the corpus replay (fuzz/replay/CMakeLists.txt). Each fuzz/<name>.cpp whose
# name ends in _fuzz is one target; its committed inputs are in
# fuzz/corpus/<name>/.
set(VORINTH_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})

# Targets that need the wallet's GTK-free libraries.
set(VORINTH_FUZZ_WALLET_TARGETS amount_fuzz version_fuzz bridge_dispatch_fuzz)

# Sets `out` to the names of the targets that can be built in this
# configuration: all of them, less the wallet's when the wallet is not built.
function(vorinth_fuzz_targets out)
  file(GLOB srcs CONFIGURE_DEPENDS ${VORINTH_FUZZ_DIR}/*_fuzz.cpp)
  set(names)
  foreach(src ${srcs})
    get_filename_component(name ${src} NAME_WE)
    if(name IN_LIST VORINTH_FUZZ_WALLET_TARGETS AND NOT TARGET wallet_bridge)
      continue()
    endif()
    list(APPEND names ${name})
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# Links executable `target` with what fuzz target `name` needs.
function(vorinth_fuzz_link target name)
  target_include_directories(${target} PRIVATE ${VORINTH_FUZZ_DIR})
  if(name IN_LIST VORINTH_FUZZ_WALLET_TARGETS)
    target_link_libraries(${target} PRIVATE wallet_bridge wallet_api)
  endif()
  target_link_libraries(${target} PRIVATE chain)
endfunction()
