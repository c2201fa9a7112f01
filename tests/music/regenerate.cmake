# Composes the score afresh and compares both outputs byte for byte with the
# committed files.
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${COMPOSER} ${SCORE} --xm ${OUT}/module.xm --cpp ${OUT}/module_image.cpp
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the composer failed on the score (${rc})")
endif()
foreach(pair "module.xm;${COMMITTED_XM}" "module_image.cpp;${COMMITTED_CPP}")
  list(GET pair 0 made)
  list(GET pair 1 committed)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${made} ${committed} RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${committed} differs from what the score makes: run the regenerate-module target")
  endif()
endforeach()
