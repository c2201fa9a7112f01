# Renders one full pass of the module through our player as the intro plays
# it (mono, 16-bit, 44100 Hz, amplification 7) and checks the whole of it:
# - the mix limits of vexmoor-levels --check: RMS -20..-12 dBFS, no silence of
#   a second, the mean (DC offset) within 0.002 of full scale and the mean of
#   every one-second window within 0.01;
# - no clipped sample, and the RMS and the longest silence where the mix has
#   them;
# - through ffmpeg's ebur128, the integrated loudness and the true peak.
# The figures below are the mix's before its samples were made zero-mean,
# each within 0.5 (LU or dB). Its RMS then was -14.7 dBFS, of which the DC
# offset of -0.073 of full scale made 0.75 dB; what is left, -15.4 dBFS, is
# the figure that loudness kept.
set(loudness_range -16.4 -15.4)  # LUFS, integrated (-15.9)
set(true_peak_range -2.6 -1.6)   # dBFS (-2.1)
set(rms_range -15.9 -14.9)       # dBFS (-15.4)
set(longest_silence "0.001 s")   # quiet runs are plateaus of the waves, not gaps

if(NOT EXISTS "${FFMPEG}")
  message(FATAL_ERROR "ffmpeg measures the loudness and is not installed (scripts/install-deps.sh video)")
endif()
execute_process(COMMAND ${COMPOSER} ${SCORE} --info OUTPUT_VARIABLE info RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT info MATCHES "loop [0-9]+ rows, [0-9]+ ticks, ([0-9.]+) s")
  message(FATAL_ERROR "no loop length from the composer")
endif()
set(seconds ${CMAKE_MATCH_1})
execute_process(COMMAND ${RENDER} ${MODULE} -o ${OUT} --seconds ${seconds} --amp 7 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vexmoor-render failed (${rc})")
endif()
execute_process(COMMAND ${LEVELS} ${OUT} --check OUTPUT_VARIABLE levels RESULT_VARIABLE rc)
message(STATUS "${levels}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the mix of the full pass is outside its limits")
endif()

set(failed "")
# Finds the figure that pattern catches in text and notes it when it lies
# outside range.
function(expect_within what text pattern range unit)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "no ${what} in: ${text}")
  endif()
  set(value ${CMAKE_MATCH_1})
  list(GET range 0 low)
  list(GET range 1 high)
  if(value LESS low OR value GREATER high)
    set(failed "${failed}${what} ${value} ${unit} is outside ${low}..${high}; " PARENT_SCOPE)
  endif()
endfunction()

expect_within("RMS" "${levels}" "\nrms (-?[0-9.]+) dBFS" "${rms_range}" dBFS)
if(NOT levels MATCHES "\nclipped 0 ")
  set(failed "${failed}samples are clipped; ")
endif()
if(NOT levels MATCHES "\nlongest silence ${longest_silence} ")
  set(failed "${failed}the longest silence is no longer ${longest_silence}; ")
endif()

execute_process(COMMAND ${FFMPEG} -nostdin -nostats -hide_banner -i ${OUT}
                        -af ebur128=peak=true:framelog=verbose -f null -
                ERROR_VARIABLE loudness RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ffmpeg failed (${rc}): ${loudness}")
endif()
string(REGEX REPLACE ".*Summary:" "" loudness "${loudness}")
message(STATUS "ffmpeg ebur128:${loudness}")
expect_within("integrated loudness" "${loudness}" "I: +(-?[0-9.]+) LUFS" "${loudness_range}" LUFS)
expect_within("true peak" "${loudness}" "Peak: +(-?[0-9.]+) dBFS" "${true_peak_range}" dBFS)
file(REMOVE ${OUT})

if(failed)
  message(FATAL_ERROR "${failed}")
endif()
