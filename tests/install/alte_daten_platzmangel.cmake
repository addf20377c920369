# The one-time data move of ./run.sh into an installed folder without room for the old data:
# the failure is told, no data folder (and no half copy) is left, the old data stay as they
# were, and the next run with room copies them whole. The installed folder is a small tmpfs,
# so the test needs the right to mount; without it the test is skipped.
#   cmake -DQUELLE=<source dir> -DARBEIT=<scratch dir> -P alte_daten_platzmangel.cmake

set(klon ${ARBEIT}/klon)
set(ziel ${ARBEIT}/installiert)
set(alt ${klon}/build/Morvask_Patientendaten)
execute_process(COMMAND umount ${ziel} OUTPUT_QUIET ERROR_QUIET)  # left by an aborted run
file(REMOVE_RECURSE ${ARBEIT})
file(MAKE_DIRECTORY ${alt} ${ziel})

# Old data larger than the tmpfs: tables and a notes file.
string(REPEAT "Patientendaten " 8000 gross)
file(WRITE ${alt}/person.fct "${gross}")
file(WRITE ${alt}/cmddat1.fct "Befunde")
file(WRITE ${alt}/cmddat2.fct "${gross}${gross}")
file(WRITE ${alt}/1.rtf "{\\rtf1 Notiz}")
set(dateien person.fct cmddat1.fct cmddat2.fct 1.rtf)
foreach(d ${dateien})
  file(SHA256 ${alt}/${d} vorher_${d})
endforeach()

execute_process(COMMAND mount -t tmpfs -o size=128k tmpfs ${ziel}
                RESULT_VARIABLE rc ERROR_VARIABLE fehler)
if(NOT rc EQUAL 0)
  message("SKIPPED: cannot mount a tmpfs (${fehler})")
  return()
endif()

macro(scheitern text)
  execute_process(COMMAND umount ${ziel})
  message(FATAL_ERROR "${text}")
endmacro()

function(umzug ergebnis meldung)
  execute_process(COMMAND bash ${QUELLE}/tools/alte_daten.sh build ${ziel}
                  WORKING_DIRECTORY ${klon} RESULT_VARIABLE rc ERROR_VARIABLE err)
  set(${ergebnis} ${rc} PARENT_SCOPE)
  set(${meldung} "${err}" PARENT_SCOPE)
endfunction()

# Everything in the installed folder, hidden entries included.
function(inhalt ergebnis)
  file(GLOB alles LIST_DIRECTORIES true RELATIVE ${ziel} ${ziel}/* ${ziel}/.*)
  list(SORT alles)
  set(${ergebnis} "${alles}" PARENT_SCOPE)
endfunction()

function(alte_daten_unveraendert wann)
  foreach(d ${dateien})
    file(SHA256 ${alt}/${d} jetzt)
    if(NOT jetzt STREQUAL vorher_${d})
      scheitern("${wann}: the old ${d} changed")
    endif()
  endforeach()
endfunction()

umzug(rc meldung)
if(rc EQUAL 0)
  scheitern("a move without room reported success: ${meldung}")
endif()
if(NOT meldung MATCHES "build/Morvask_Patientendaten" OR
   NOT meldung MATCHES "copied again at the next \\./run\\.sh")
  scheitern("the failed copy was not told: ${meldung}")
endif()
inhalt(rest)
if(NOT rest STREQUAL "")
  scheitern("a failed copy left ${rest} in the installed folder")
endif()
alte_daten_unveraendert("after the failed copy")

# Room again: the next run copies everything; a run after it changes nothing.
execute_process(COMMAND mount -o remount,size=4m ${ziel} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  scheitern("remount failed")
endif()
foreach(mal 1 2)
  umzug(rc meldung)
  if(NOT rc EQUAL 0)
    scheitern("run ${mal} with room failed: ${meldung}")
  endif()
  inhalt(rest)
  if(NOT rest STREQUAL "Morvask_Patientendaten")
    scheitern("run ${mal}: the installed folder holds ${rest}")
  endif()
  foreach(d ${dateien})
    file(SHA256 ${ziel}/Morvask_Patientendaten/${d} kopie)
    if(NOT kopie STREQUAL vorher_${d})
      scheitern("run ${mal}: ${d} was not copied whole")
    endif()
  endforeach()
endforeach()
alte_daten_unveraendert("after the move")

# The old pointer names a shared data folder, and the installed folder has room for the program
# folder but not one block more: the pointer is carried whole or not at all. A failure is told
# and leaves nothing; the next run with room carries it, also over an empty pointer that an
# earlier version of the move left.
execute_process(COMMAND umount ${ziel})
file(REMOVE_RECURSE ${klon}/build ${ziel})
set(geteilt ${ARBEIT}/server/Morvask_Patientendaten)
file(MAKE_DIRECTORY ${geteilt} ${klon}/build/program ${ziel})
file(WRITE ${geteilt}/person.fct "gemeinsame Daten")
file(WRITE ${klon}/build/program/dbpfad.ini "\"${geteilt}/\"\r\n")
file(SHA256 ${klon}/build/program/dbpfad.ini zeiger_alt)
execute_process(COMMAND mount -t tmpfs -o size=128k tmpfs ${ziel} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "second mount failed")
endif()
file(MAKE_DIRECTORY ${ziel}/program)
execute_process(COMMAND dd if=/dev/zero of=${ziel}/program/trelvano bs=4096
                OUTPUT_QUIET ERROR_QUIET)  # fills every block

umzug(rc meldung)
if(rc EQUAL 0 OR NOT meldung MATCHES "program/dbpfad\\.ini" OR
   NOT meldung MATCHES "next \\./run\\.sh")
  scheitern("the pointer that did not fit was not told: rc ${rc}, ${meldung}")
endif()
file(GLOB rest LIST_DIRECTORIES true RELATIVE ${ziel} ${ziel}/* ${ziel}/.* ${ziel}/program/.*
     ${ziel}/program/*)
list(SORT rest)
if(NOT rest STREQUAL "program;program/trelvano")
  scheitern("a pointer that did not fit left ${rest}")
endif()

file(TOUCH ${ziel}/program/dbpfad.ini)  # what a copy cut short used to leave
execute_process(COMMAND mount -o remount,size=4m ${ziel} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  scheitern("remount failed")
endif()
foreach(mal 1 2)
  umzug(rc meldung)
  set(zeiger_neu "missing")
  if(EXISTS ${ziel}/program/dbpfad.ini)
    file(SHA256 ${ziel}/program/dbpfad.ini zeiger_neu)
  endif()
  if(NOT rc EQUAL 0 OR NOT zeiger_neu STREQUAL zeiger_alt)
    scheitern("run ${mal} with room: rc ${rc}, the pointer was not carried whole: ${meldung}")
  endif()
  inhalt(rest)
  if(NOT rest STREQUAL "program")
    scheitern("run ${mal} with room: the installed folder holds ${rest}")
  endif()
endforeach()

execute_process(COMMAND umount ${ziel})
file(REMOVE_RECURSE ${ARBEIT})
