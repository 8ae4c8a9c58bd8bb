# The plug-in's own sources (beside the engine library) and the settings every target that compiles them
# shares.

file(GLOB QUORVANE_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/processor/*.cpp
    ${CMAKE_SOURCE_DIR}/ui/*.cpp)

# JUCE configuration every piece of code that includes JUCE's headers must agree on.
set(QUORVANE_JUCE_CONFIG
    JUCE_DSP_USE_STATIC_FFTW=1
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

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
    target_compile_definitions(${target} PUBLIC ${QUORVANE_JUCE_CONFIG})
    target_link_libraries(${target}
        PRIVATE
            quorvane_engine
            ${QUORVANE_JUCE_MODULES}
            QuorvaneBinaryData
            ${QV_FFTW3F_STATIC}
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
