/*
 * Supplies the text for the match amount and the reference name, and declines file drags.
 */
#include "ui/QuorvaneUI.h"

#include "processor/QuorvaneProcessor.h"

namespace ui
{
bool QuorvaneUI::isInterestedInFileDrag (const juce::StringArray&) { return false; }

void QuorvaneUI::filesDropped (const juce::StringArray&, int, int) {}

void QuorvaneUI::fromSidechainClicked() {}
void QuorvaneUI::useCapturedClicked() {}
void QuorvaneUI::captureThisClicked() {}
void QuorvaneUI::relearnClicked() {}
void QuorvaneUI::matchClicked() {}

juce::String QuorvaneUI::matchAmountText (double value)
{
    // The fraction is rounded to a whole percentage: 0.256 becomes "26 %".
    return juce::String (juce::roundToInt (value * 100.0)) + " %";
}

juce::String referenceName (QuorvaneProcessor& processor)
{
    // An unset property gives an empty string.
    return processor.getValueTreeState().state.getProperty ("matchRefName").toString();
}
} // namespace ui
