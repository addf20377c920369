# The one-time move of ./run.sh from a clone whose old build/ ran the program in place: a
# pointer there to a shared data folder is carried over to the installed program folder and
# no local data are copied over it; without such a pointer the old local data are copied once.
#   cmake -DQUELLE=<source dir> -DBUILD=<build dir> -DARBEIT=<scratch dir> -P alte_daten.cmake

# run.sh makes the move after installing and before starting the program.
file(READ ${QUELLE}/run.sh run)
string(FIND "${run}" "cmake --install build" pos_install)
string(FIND "${run}" "tools/alte_daten.sh build \"$ziel\"" pos_move)
string(FIND "${run}" "exec \"$ziel/program/trelvano\"" pos_exec)
if(pos_install LESS 0 OR pos_move LESS pos_install OR pos_exec LESS pos_move)
  message(FATAL_ERROR "run.sh does not call tools/alte_daten.sh between install and start")
endif()

function(lies datei ergebnis)
  if(EXISTS ${datei})
    file(READ ${datei} inhalt HEX)
  else()
    set(inhalt "missing")
  endif()
  set(${ergebnis} "${inhalt}" PARENT_SCOPE)
endfunction()

# One clone: build/program/dbpfad.ini holding zeiger (none when empty), old local data in
# build/Morvask_Patientendaten; the build installed as run.sh installs it, then the move.
function(klon fall zeiger)
  set(klon ${ARBEIT}/${fall}/klon)
  set(ziel ${ARBEIT}/${fall}/installiert)
  file(MAKE_DIRECTORY ${klon}/build/program ${klon}/build/Morvask_Patientendaten)
  file(WRITE ${klon}/build/Morvask_Patientendaten/person.fct "alte lokale Daten")
  if(NOT zeiger STREQUAL "")
    file(WRITE ${klon}/build/program/dbpfad.ini "${zeiger}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${ziel}
                  RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${fall}: cmake --install failed: ${rc}")
  endif()
  foreach(mal 1 2)  # a second ./run.sh changes nothing
    execute_process(COMMAND bash ${QUELLE}/tools/alte_daten.sh build ${ziel}
                    WORKING_DIRECTORY ${klon} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${fall}: alte_daten.sh failed: ${rc}")
    endif()
  endforeach()
endfunction()

file(REMOVE_RECURSE ${ARBEIT})
set(geteilt ${ARBEIT}/server/praxis)
file(MAKE_DIRECTORY ${geteilt}/Morvask_Patientendaten)
file(WRITE ${geteilt}/Morvask_Patientendaten/person.fct "gemeinsame Daten")

# A shared folder set by "Netzwerkinstallation": the installed pointer names it, byte for byte.
set(zeiger "\"${geteilt}/Morvask_Patientendaten/\"\r\n")
klon(geteilt "${zeiger}")
lies(${ARBEIT}/geteilt/installiert/program/dbpfad.ini installiert)
lies(${ARBEIT}/geteilt/klon/build/program/dbpfad.ini alt)
if(NOT installiert STREQUAL alt)
  message(FATAL_ERROR "shared folder: installed pointer ${installiert}, old one ${alt}")
endif()
if(EXISTS ${ARBEIT}/geteilt/installiert/Morvask_Patientendaten)
  message(FATAL_ERROR "shared folder: local data were copied beside the installed program")
endif()
file(READ ${geteilt}/Morvask_Patientendaten/person.fct inhalt)
if(NOT inhalt STREQUAL "gemeinsame Daten")
  message(FATAL_ERROR "shared folder: its data changed")
endif()

# The pointer the old build wrote for its own data folder: the local data move, no pointer.
klon(eigen "\"${ARBEIT}/eigen/klon/build/Morvask_Patientendaten/\"\r\n")
# And an old build without pointer.
klon(ohne "")
foreach(fall eigen ohne)
  if(EXISTS ${ARBEIT}/${fall}/installiert/program/dbpfad.ini)
    message(FATAL_ERROR "${fall}: a pointer was installed")
  endif()
  file(READ ${ARBEIT}/${fall}/installiert/Morvask_Patientendaten/person.fct inhalt)
  if(NOT inhalt STREQUAL "alte lokale Daten")
    message(FATAL_ERROR "${fall}: the old local data were not copied")
  endif()
endforeach()

file(REMOVE_RECURSE ${ARBEIT})
