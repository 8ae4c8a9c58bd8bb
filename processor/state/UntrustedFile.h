#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// The one way a file from the user's folders is opened: the settings file, the favourites file, the
// captured-reference file, user presets and reference audio. Any of them may be something other than a
// file: a FIFO that nobody writes to, or a device, would block a blocking open() or a read for ever, or
// never end. The file is opened without blocking and kept only when the opened descriptor is a regular file
// (its type is looked at on the descriptor, never on the name beforehand, which could change in between).
class UntrustedFile
{
public:
    explicit UntrustedFile (const juce::File& file);
    // Takes over a descriptor opened elsewhere (the reference decoder is handed its file open), kept only when it
    // is a regular file; it is closed otherwise.
    explicit UntrustedFile (int openedDescriptor);
    ~UntrustedFile();

    // False when the file is missing, cannot be opened or is not a regular file; it then reads nothing.
    bool isOpen() const noexcept { return descriptor >= 0; }

    // The file's size when it was opened.
    juce::int64 size() const noexcept { return bytes; }

    // The open descriptor (close-on-exec), to hand to a process of ours; -1 when not open. Still owned here.
    int descriptorToHandOver() const noexcept { return descriptor; }

    // Reads up to maxBytes from the current position: the bytes read, 0 at the end, -1 on an error.
    int read (void* destination, int maxBytes);

    // Moves the position (whence: SEEK_SET, SEEK_CUR or SEEK_END); the new position, or -1.
    juce::int64 seek (juce::int64 offset, int whence);

    // True when name is a regular file now: for listing a folder, where nothing is opened. A reader must
    // still open it through this class, which checks again on what it opened.
    static bool isRegularFile (const juce::File& name);

private:
    bool keepIfRegular (int opened);

    int descriptor = -1;
    juce::int64 bytes = 0;

    JUCE_DECLARE_NON_COPYABLE (UntrustedFile)
};

// An untrusted file as a JUCE stream (for the audio readers), watched by a stop flag: once it is raised,
// every read ends the stream, so a reader working through the file stops at its next read.
class UntrustedFileStream : public juce::InputStream
{
public:
    UntrustedFileStream (const juce::File& file, const std::atomic<bool>* stopFlag = nullptr);
    // Over a descriptor opened elsewhere, which the stream takes over (UntrustedFile (int)).
    UntrustedFileStream (int openedDescriptor, const std::atomic<bool>* stopFlag = nullptr);

    bool openedOk() const noexcept { return source.isOpen(); }

    juce::int64 getTotalLength() override { return source.size(); }
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    UntrustedFile source;
    const std::atomic<bool>* stop;
    juce::int64 position = 0;
};
