# The plug-in's own sources (beside the engine library) and the settings every target that compiles them
# shares. Every source is listed by name, folder by folder.

# Fails the configuration when a .cpp file under a folder is missing from the list named by listVar, so that
# a file added without listing it is an error instead of code that silently never builds.
function(quorvane_check_listed folder listVar)
    file(GLOB_RECURSE found RELATIVE ${folder} ${folder}/*.cpp)
    foreach(file IN LISTS found)
        if(NOT file IN_LIST ${listVar} AND NOT "${folder}/${file}" IN_LIST ${listVar}
           AND NOT file MATCHES "^data/" AND NOT file MATCHES "PluginEntry.cpp$")
            message(FATAL_ERROR "${folder}/${file} is not in ${listVar}: list it in its CMake file")
        endif()
    endforeach()
endfunction()

set(QUORVANE_SOURCES
    ${CMAKE_SOURCE_DIR}/processor/params/ParameterLayout.cpp
    ${CMAKE_SOURCE_DIR}/processor/params/ValueText.cpp
    ${CMAKE_SOURCE_DIR}/processor/plugin/ABSlots.cpp
    ${CMAKE_SOURCE_DIR}/processor/plugin/FactoryPrograms.cpp
    ${CMAKE_SOURCE_DIR}/processor/plugin/MatchCommand.cpp
    ${CMAKE_SOURCE_DIR}/processor/plugin/MotionPatterns.cpp
    ${CMAKE_SOURCE_DIR}/processor/plugin/PluginState.cpp
    ${CMAKE_SOURCE_DIR}/processor/plugin/ProcessorAudioBlock.cpp
    ${CMAKE_SOURCE_DIR}/processor/plugin/QuorvaneProcessor.cpp
    ${CMAKE_SOURCE_DIR}/processor/plugin/ReferenceLearning.cpp
    ${CMAKE_SOURCE_DIR}/processor/plugin/RestoreHold.cpp
    ${CMAKE_SOURCE_DIR}/processor/plugin/RestoreHoldEntry.cpp
    ${CMAKE_SOURCE_DIR}/processor/plugin/SettingsFile.cpp
    ${CMAKE_SOURCE_DIR}/processor/plugin/StateWork.cpp
    ${CMAKE_SOURCE_DIR}/processor/plugin/UndoRecording.cpp
    ${CMAKE_SOURCE_DIR}/processor/plugin/UserPresets.cpp
    ${CMAKE_SOURCE_DIR}/processor/presets/FactoryPresetData.cpp
    ${CMAKE_SOURCE_DIR}/processor/presets/FactoryPresets.cpp
    ${CMAKE_SOURCE_DIR}/processor/reference/FfmpegAudioFormat.cpp
    ${CMAKE_SOURCE_DIR}/processor/reference/FftAnalysisBlock.cpp
    ${CMAKE_SOURCE_DIR}/processor/reference/ReferenceDecoderProcess.cpp
    ${CMAKE_SOURCE_DIR}/processor/reference/ReferenceDecoderReply.cpp
    ${CMAKE_SOURCE_DIR}/processor/reference/MatchFitting.cpp
    ${CMAKE_SOURCE_DIR}/processor/reference/ReferenceFileAnalysis.cpp
    ${CMAKE_SOURCE_DIR}/processor/reference/SpectrumBands.cpp
    ${CMAKE_SOURCE_DIR}/processor/state/StateChoices.cpp
    ${CMAKE_SOURCE_DIR}/processor/state/StateProperties.cpp
    ${CMAKE_SOURCE_DIR}/processor/state/StateReader.cpp
    ${CMAKE_SOURCE_DIR}/processor/state/UntrustedFile.cpp
    ${CMAKE_SOURCE_DIR}/processor/state/UntrustedText.cpp
    ${CMAKE_SOURCE_DIR}/processor/state/UserFolders.cpp
    ${CMAKE_SOURCE_DIR}/ui/cards/MotionPanel.cpp
    ${CMAKE_SOURCE_DIR}/ui/cards/NodePanel.cpp
    ${CMAKE_SOURCE_DIR}/ui/display/BandResponse.cpp
    ${CMAKE_SOURCE_DIR}/ui/display/CachedLayer.cpp
    ${CMAKE_SOURCE_DIR}/ui/display/NodeLabel.cpp
    ${CMAKE_SOURCE_DIR}/ui/display/NodePainting.cpp
    ${CMAKE_SOURCE_DIR}/ui/display/SpectrumAnalyser.cpp
    ${CMAKE_SOURCE_DIR}/ui/display/SpectrumCommands.cpp
    ${CMAKE_SOURCE_DIR}/ui/display/SpectrumMouse.cpp
    ${CMAKE_SOURCE_DIR}/ui/display/SpectrumPainting.cpp
    ${CMAKE_SOURCE_DIR}/ui/display/SpectrumView.cpp
    ${CMAKE_SOURCE_DIR}/ui/params/BandCommands.cpp
    ${CMAKE_SOURCE_DIR}/ui/params/ParameterCache.cpp
    ${CMAKE_SOURCE_DIR}/ui/params/ParameterDoor.cpp
    ${CMAKE_SOURCE_DIR}/ui/root/FavouritesStore.cpp
    ${CMAKE_SOURCE_DIR}/ui/root/MotionLanes.cpp
    ${CMAKE_SOURCE_DIR}/ui/root/PanelContent.cpp
    ${CMAKE_SOURCE_DIR}/ui/root/PresetCommands.cpp
    ${CMAKE_SOURCE_DIR}/ui/root/QuorvaneEditor.cpp
    ${CMAKE_SOURCE_DIR}/ui/root/QuorvaneUI.cpp
    ${CMAKE_SOURCE_DIR}/ui/root/QuorvaneUIRefresh.cpp
    ${CMAKE_SOURCE_DIR}/ui/root/ReferenceControls.cpp
    ${CMAKE_SOURCE_DIR}/ui/root/RootPainting.cpp
    ${CMAKE_SOURCE_DIR}/ui/root/SettingsOverlays.cpp
    ${CMAKE_SOURCE_DIR}/ui/root/StatusBox.cpp
    ${CMAKE_SOURCE_DIR}/ui/widgets/Bars.cpp
    ${CMAKE_SOURCE_DIR}/ui/widgets/FavouriteStar.cpp
    ${CMAKE_SOURCE_DIR}/ui/widgets/GradientBands.cpp
    ${CMAKE_SOURCE_DIR}/ui/widgets/Knob.cpp
    ${CMAKE_SOURCE_DIR}/ui/widgets/Look.cpp
    ${CMAKE_SOURCE_DIR}/ui/widgets/Meter.cpp
    ${CMAKE_SOURCE_DIR}/ui/widgets/ParameterBox.cpp
    ${CMAKE_SOURCE_DIR}/ui/widgets/Pill.cpp
    ${CMAKE_SOURCE_DIR}/ui/widgets/Segmented.cpp
    ${CMAKE_SOURCE_DIR}/ui/widgets/ValueTexts.cpp)
quorvane_check_listed (${CMAKE_SOURCE_DIR}/processor QUORVANE_SOURCES)
quorvane_check_listed (${CMAKE_SOURCE_DIR}/ui QUORVANE_SOURCES)
# The entry point the VST3 wrapper calls belongs to the plug-in alone.
set(QUORVANE_PLUGIN_ENTRY_SOURCE ${CMAKE_SOURCE_DIR}/processor/plugin/PluginEntry.cpp)
list(REMOVE_ITEM QUORVANE_SOURCES ${QUORVANE_PLUGIN_ENTRY_SOURCE})
# The restore hold (processor/plugin/RestoreHold.h), in the builds made with the tests only: the files that use
# it, and its exported functions, compiled into the bundle's module.
set(QUORVANE_RESTORE_HOLD_USERS
    ${CMAKE_SOURCE_DIR}/processor/plugin/PluginState.cpp
    ${CMAKE_SOURCE_DIR}/processor/plugin/RestoreHold.cpp
    ${CMAKE_SOURCE_DIR}/processor/plugin/StateWork.cpp)
set(QUORVANE_RESTORE_HOLD_ENTRY_SOURCE ${CMAKE_SOURCE_DIR}/processor/plugin/RestoreHoldEntry.cpp)
list(REMOVE_ITEM QUORVANE_SOURCES ${QUORVANE_RESTORE_HOLD_ENTRY_SOURCE})

# JUCE configuration every piece of code that includes JUCE's headers must agree on.
# VST3 hosting and modal loops are for the tests (they load the built bundle and run the message loop for
# a while); the plug-in carries the hosting code and the synchronous calls but never uses them, so that
# JUCE's modules are compiled once for the plug-in and the tests alike.
set(QUORVANE_JUCE_CONFIG
    JUCE_DSP_USE_STATIC_FFTW=1
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_PLUGINHOST_VST3=1
    JUCE_MODAL_LOOPS_PERMITTED=1)

# Where JUCE's modules live: included as system headers by our own code, so that warnings inside JUCE do
# not fail our warnings-as-errors build.
get_target_property(QUORVANE_JUCE_MODULE_PATH juce::juce_core INTERFACE_JUCE_MODULE_PATH)

# FFmpeg decodes the MPEG-4 audio (".m4a") reference files that JUCE has no decoder for here, and the
# ".mp3" ones in place of JUCE's own MP3 decoder, which is left out.
pkg_check_modules(QV_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswresample libavutil)

set(QUORVANE_JUCE_MODULES
    juce::juce_audio_utils
    juce::juce_audio_processors
    juce::juce_audio_formats
    juce::juce_dsp
    juce::juce_gui_extra)

function(quorvane_configure_target target)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
    target_include_directories(${target} SYSTEM PRIVATE ${QV_PUGIXML_INCLUDE_DIR})
    target_compile_definitions(${target} PUBLIC ${QUORVANE_JUCE_CONFIG})
    target_link_libraries(${target}
        PRIVATE
            quorvane_engine
            ${QUORVANE_JUCE_MODULES}
            QuorvaneBinaryData
            ${QV_FFTW3F_STATIC}
            ${QV_PUGIXML_STATIC}
            PkgConfig::QV_SYSTEM_LIBS
            PkgConfig::QV_FFMPEG
            JPEG::JPEG
        PUBLIC
            juce::juce_recommended_config_flags
            juce::juce_recommended_warning_flags)
endfunction()

# Our own files of a target build with warnings as errors and see JUCE's headers as system headers; the
# JUCE module code compiled into the same target keeps its own flags.
function(quorvane_strict_sources target)
    set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_OPTIONS "-Werror;-isystem;${QUORVANE_JUCE_MODULE_PATH}")
endfunction()

# JUCE's module sources, wherever a target compiles them (the code library, the bundle's wrapper): they take
# no precompiled header and may take options of their own. The sanitizer builds use that to leave
# UndefinedBehaviorSanitizer out of JUCE's modules (it checks our code; JUCE's findings are not ours to mend,
# and it doubles the time JUCE's largest modules take to compile).
file(GLOB QUORVANE_JUCE_MODULE_SOURCES ${QUORVANE_JUCE_MODULE_PATH}/*/*.cpp)
set(QUORVANE_JUCE_SOURCE_OPTIONS "" CACHE STRING "Extra compile options for JUCE's module sources only")
function(quorvane_juce_module_sources target)
    set_source_files_properties(${QUORVANE_JUCE_MODULE_SOURCES} TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON COMPILE_OPTIONS "${QUORVANE_JUCE_SOURCE_OPTIONS}")
endfunction()

# JUCE's headers (and any more given), parsed once per target into a precompiled header instead of once per
# file: most of the time a file of ours takes to compile is spent in them. They are system headers here, as
# in quorvane_strict_sources, so that the header is built with the view our own files have of them.
function(quorvane_precompile_juce target)
    target_compile_options(${target} PRIVATE -isystem ${QUORVANE_JUCE_MODULE_PATH})
    target_precompile_headers(${target} PRIVATE
        <juce_audio_processors/juce_audio_processors.h>
        <juce_dsp/juce_dsp.h>
        ${ARGN})
endfunction()

# A static library of the plug-in's code (QUORVANE_SOURCES plus any extra sources given) together with the
# JUCE modules it uses, compiled once and linked by the plug-in, the tests and the benchmarks. The modules
# are linked privately so that their sources are compiled here only; their include folders and definitions
# still reach whatever links the library, so every file that includes JUCE's headers sees one configuration.
function(quorvane_add_code_library target)
    add_library(${target} STATIC ${QUORVANE_SOURCES} ${ARGN})
    quorvane_configure_target(${target})
    quorvane_juce_module_sources(${target})
    quorvane_precompile_juce(${target})
    target_include_directories(${target} INTERFACE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} INTERFACE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    # Linked into the bundle: nothing of it may leave the bundle's exported symbols.
    set_target_properties(${target} PROPERTIES
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN TRUE)
endfunction()
