#include "ui/MotionPanel.h"

namespace ui
{
MotionPanel::MotionPanel (QuorvaneProcessor& owner, Look& lookToUse) : processor (owner), look (lookToUse)
{
    setSize (820, 138);
}
} // namespace ui
