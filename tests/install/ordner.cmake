# tools/ordner.sh prints the data folder and the settings folder that the installed program
# uses, in the environments ./run.sh knows, and prints nothing (and fails) when the data
# folder is not known or not there.
#   cmake -DQUELLE=<source dir> -DARBEIT=<scratch dir> -P ordner.cmake

cmake_policy(SET CMP0007 NEW)  # the cases that print nothing end in an empty element

file(REMOVE_RECURSE ${ARBEIT})
set(h ${ARBEIT}/home)
set(geteilt ${ARBEIT}/server/praxis)
file(MAKE_DIRECTORY ${h}/.local/share/trelvano/program ${h}/.local/share/trelvano/Morvask_Patientendaten
     ${ARBEIT}/xdg/trelvano/program ${ARBEIT}/xdg/trelvano/Morvask_Patientendaten
     ${ARBEIT}/th/program ${ARBEIT}/leer/program ${ARBEIT}/weg/program
     ${geteilt}/Daten ${geteilt}/Morvask_Patientendaten ${ARBEIT}/th/Morvask_Patientendaten)
file(WRITE ${geteilt}/Daten/PERSON.FCT "Patienten")
# A pointer to a folder of another name: the data folder is Morvask_Patientendaten beside it.
file(WRITE ${ARBEIT}/th/program/dbpfad.ini "\"${geteilt}/Daten/\"\r\n")
file(WRITE ${ARBEIT}/weg/program/dbpfad.ini "\"${ARBEIT}/server/nicht_verbunden/\"\r\n")
file(WRITE ${ARBEIT}/leer/program/dbpfad.ini "")

# Each case: name|environment, comma-separated|exit code|what is printed
set(ohne --unset=TRELVANO_HOME,--unset=XDG_DATA_HOME,--unset=XDG_CONFIG_HOME,HOME=${h})
set(faelle
  "standard|${ohne}|0|${h}/.local/share/trelvano/Morvask_Patientendaten\n${h}/.config/Morvask\n"
  "xdg|${ohne},XDG_DATA_HOME=${ARBEIT}/xdg,XDG_CONFIG_HOME=${ARBEIT}/cfg|0|${ARBEIT}/xdg/trelvano/Morvask_Patientendaten\n${ARBEIT}/cfg/Morvask\n"
  "geteilt|${ohne},XDG_DATA_HOME=${ARBEIT}/xdg,TRELVANO_HOME=${ARBEIT}/th|0|${geteilt}/Morvask_Patientendaten\n${h}/.config/Morvask\n"
  "nicht verbunden|${ohne},TRELVANO_HOME=${ARBEIT}/weg|1|"
  "leerer Zeiger|${ohne},TRELVANO_HOME=${ARBEIT}/leer|1|"
  "nie gestartet|${ohne},TRELVANO_HOME=${ARBEIT}/neu|1|")
foreach(f ${faelle})
  string(REPLACE "|" ";" f "${f}")
  list(GET f 0 fall)
  list(GET f 1 umgebung)
  list(GET f 2 rc_soll)
  list(GET f 3 soll)
  string(REPLACE "," ";" umgebung "${umgebung}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${umgebung} bash ${QUELLE}/tools/ordner.sh
                  RESULT_VARIABLE rc OUTPUT_VARIABLE aus ERROR_VARIABLE err)
  if(NOT rc STREQUAL rc_soll OR NOT aus STREQUAL soll)
    message(FATAL_ERROR "${fall}: rc ${rc}, printed [${aus}] instead of [${soll}]: ${err}")
  endif()
  if(NOT rc EQUAL 0 AND err STREQUAL "")
    message(FATAL_ERROR "${fall}: failed without saying why")
  endif()
endforeach()
file(REMOVE_RECURSE ${ARBEIT})
