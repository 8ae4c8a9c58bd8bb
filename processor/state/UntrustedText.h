#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// Text and XML from bytes that come from outside the plug-in: a host's saved state and the files in the
// user's folders (user presets, the settings file, the captured-reference file), any of which may be
// damaged or hand-edited. JUCE's string and XML readers walk UTF-8 on the assumption that it is well formed
// and can read past the end of bytes that are not, so every reader of such bytes goes through here.

// The bytes as text: UTF-8 (an initial byte-order mark is skipped) or UTF-16 that starts with its
// byte-order mark. The text ends at the first zero byte, as the C string it is read as would. Nothing when
// the bytes are not valid UTF-8: such text is unreadable.
std::optional<juce::String> textFromUntrustedBytes (const void* data, size_t size);

// The whole file as text, as above; nothing when it cannot be read or is not valid text.
std::optional<juce::String> textFromUntrustedFile (const juce::File& file);

// Whether the text holds only XML of the kind our own writers write: no DOCTYPE or entity declaration, no
// processing instruction besides a leading XML declaration, no entity reference but the predefined and the
// numeric ones, and no deep nesting. JUCE's parser hangs, overflows its stack or grows without limit on
// some of what this refuses (UntrustedText.cpp lists it).
bool isXmlOurWritersCouldHaveWritten (const juce::String& text);

// The XML element in the bytes or the file; nullptr when there is none, the text is invalid or it holds
// XML our writers never write (see above).
std::unique_ptr<juce::XmlElement> xmlFromUntrustedBytes (const void* data, size_t size);
std::unique_ptr<juce::XmlElement> xmlFromUntrustedFile (const juce::File& file);

// The XML that juce::AudioProcessor::copyXmlToBinary wrapped into a block, read as getXmlFromBinary reads
// it (the same header, the same length rule) but through the text check above.
std::unique_ptr<juce::XmlElement> xmlFromHostStateBlock (const void* data, int sizeInBytes);
