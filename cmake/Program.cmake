# Helpers shared by the folders' lists.

# Flags of the program's own code: no exceptions, no run-time type data.
set(VEXMOOR_CORE_FLAGS -Wall -Wextra -fno-exceptions -fno-rtti)

# A library of one folder's sources (every .cpp in it, non-recursive).
function(vexmoor_library name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VEXMOOR_CORE_FLAGS})
endfunction()

# Links the whole core and one backend into a target. The core's parts call
# one another (the shell runs the intro, the intro uploads the shell's
# palette) and the backend's entry calls the shell, so they are one group.
function(vexmoor_link_core target backend)
  target_link_libraries(${target} PRIVATE
    "$<LINK_GROUP:RESCAN,vexmoor_shell,vexmoor_intro,vexmoor_player,vexmoor_assets,${backend}>")
endfunction()

# add_subdirectory for every child folder of dir that has a CMakeLists.txt.
function(add_subdirectories_with_lists dir)
  file(GLOB children LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
