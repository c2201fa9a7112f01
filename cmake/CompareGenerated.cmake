# Runs a generator into WORK_DIR and fails if any file it writes differs from
# the one committed in COMMITTED_DIR, so sources and generated data never
# drift. Run with cmake -P and these definitions:
#   GENERATOR   the tool; INPUT (optional) its first argument, WORK_DIR the last
#   FILES       the generated file names, separated by commas
#   WHAT        what the files follow, for the message ("assets/art")
#   TARGET      the build target that rewrites the committed files
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${GENERATOR} ${INPUT} ${WORK_DIR} RESULT_VARIABLE result ERROR_VARIABLE message)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the generator failed: ${message}")
endif()
string(REPLACE "," ";" names "${FILES}")
set(stale "")
foreach(name ${names})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/${name} ${COMMITTED_DIR}/${name}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    list(APPEND stale ${name})
  endif()
endforeach()
if(stale)
  string(REPLACE ";" ", " stale "${stale}")
  message(FATAL_ERROR "${stale} in ${COMMITTED_DIR} no longer match ${WHAT}; run: cmake --build BUILD --target ${TARGET}")
endif()
