# zorvel_add_installers(EXE <Zorvel.exe> STAGE <folder> MSI <file> SETUP <file>)
# The MSI and the setup wizard made from their templates around EXE, in
# STAGE/msi and STAGE/setup; include resources.cmake first. The Windows build
# (CMakeLists.txt here) packs the real program; the Linux build packs a
# stand-in with the same resources to check the installers
# (tests/windows-sources/).
function(zorvel_add_installers)
    cmake_parse_arguments(ARG "" "EXE;STAGE;MSI;SETUP" "" ${ARGN})
    set(exe ${ARG_EXE})
    set(stage ${ARG_STAGE})
    set(msi ${ARG_MSI})
    set(setup ${ARG_SETUP})
    set(dir ${ZORVEL_WINDOWS_DIR})

    # wixl finds the files it packs by names relative to where it runs.
    configure_file(${dir}/zorvel.wxs.in ${stage}/msi/zorvel.wxs @ONLY)
    find_program(ZORVEL_WIXL wixl REQUIRED)
    add_custom_command(OUTPUT ${msi}
        COMMAND ${CMAKE_COMMAND} -E copy ${exe} ${stage}/msi/Zorvel.exe
        COMMAND ${CMAKE_COMMAND} -E copy ${dir}/zorvel.ico ${stage}/msi/zorvel.ico
        COMMAND ${CMAKE_COMMAND} -E chdir ${stage}/msi ${ZORVEL_WIXL} --arch x64 -o ${msi} zorvel.wxs
        COMMAND ${CMAKE_COMMAND} -DMSI=${msi} -DWXS=${stage}/msi/zorvel.wxs
                "-DSUBJECT=Zorvel ${PROJECT_VERSION}" "-DAUTHOR=${ZORVEL_PUBLISHER}"
                -P ${dir}/msi-language.cmake
        DEPENDS ${exe} ${stage}/msi/zorvel.wxs ${dir}/zorvel.ico ${dir}/msi-language.cmake
        COMMENT "The installer")

    # makensis, too, takes its files from where it runs.
    set(ZORVEL_SETUP ${setup})
    configure_file(${dir}/zorvel.nsi.in ${stage}/setup/zorvel.nsi @ONLY)
    find_program(ZORVEL_MAKENSIS makensis REQUIRED)
    add_custom_command(OUTPUT ${setup}
        COMMAND ${CMAKE_COMMAND} -E copy ${exe} ${stage}/setup/Zorvel.exe
        COMMAND ${CMAKE_COMMAND} -E copy ${dir}/zorvel.ico ${stage}/setup/zorvel.ico
        COMMAND ${CMAKE_COMMAND} -E chdir ${stage}/setup ${ZORVEL_MAKENSIS} -V2 -INPUTCHARSET UTF8 zorvel.nsi
        DEPENDS ${exe} ${stage}/setup/zorvel.nsi ${dir}/zorvel.ico
        COMMENT "The setup wizard")
endfunction()
