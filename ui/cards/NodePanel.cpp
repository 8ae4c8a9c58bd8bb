#include "ui/cards/NodePanel.h"

#include "engine/core/BandChoices.h"
#include "engine/filter/BandFilterDesign.h"
#include "processor/plugin/QuorvaneProcessor.h"
#include "ui/params/BandCommands.h"
#include "ui/cards/CardBody.h"
#include "ui/widgets/ValueTexts.h"
#include "ui/widgets/Look.h"
#include "ui/widgets/Palette.h"
#include "ui/params/ParameterDoor.h"

namespace ui
{
namespace
{
const juce::Colour gold (palette::gold);
constexpr uint32_t warningRed = 0xffd9674e;

// Where the card words a choice list differently from the host: the parameter's own names, with these
// items renamed.
struct CardWording
{
    BandParam param;
    int index;
    const char* text;
};
constexpr CardWording cardWordings[] = { { bpTrack, 0, "Fixed" } };

juce::StringArray cardItems (BandParam p)
{
    auto items = choiceNames (p);
    for (const auto& wording : cardWordings)
        if (wording.param == p)
            items.set (wording.index, wording.text);
    return items;
}

// Captions of the GAIN and Q knobs by kind.
constexpr const char* gainCaptions[numBandKinds] = { "GAIN", "AMOUNT", "ATTACK", "DRIVE", "WIDTH", "ECHO", "REVERB" };
constexpr const char* qCaptions[numBandKinds] = { "Q", "WIDTH", "WIDTH", "WIDTH", "SPREAD", "SPREAD", "SPREAD" };

// Which kinds show a control: bit k for kind k (EQ = bit 0 ... Reverb = bit 6).
constexpr int kinds (std::initializer_list<int> list)
{
    int mask = 0;
    for (int k : list)
        mask |= 1 << k;
    return mask;
}
constexpr int eqOnly = kinds ({ BandKind::eq });
constexpr int transientOnly = kinds ({ BandKind::transient });

void setCaption (Knob& knob, const juce::String& caption)
{
    if (knob.label != caption)
    {
        knob.label = caption;
        knob.repaint();
    }
}

} // namespace

NodePanel::NodePanel (QuorvaneProcessor& owner, Look& lookToUse)
    : processor (owner),
      look (lookToUse),
      freqKnob ("FREQ", false, gold),
      gainKnob ("GAIN", true, gold),
      qKnob ("Q", false, gold),
      sustainKnob ("SUSTAIN", true, gold),
      rangeKnob ("RANGE", true, gold),
      thresholdKnob ("THRESHOLD", false, gold),
      attackKnob ("ATTACK", false, gold),
      releaseKnob ("RELEASE", false, gold),
      attackTimeKnob ("ATK TIME", false, gold),
      decayKnob ("DECAY", false, gold),
      haasKnob ("HAAS", false, gold),
      feedbackKnob ("FEEDBACK", false, gold),
      sizeKnob ("SIZE", false, gold),
      dampKnob ("DAMP", false, gold),
      preDelayKnob ("PRE-DELAY", false, gold)
{
    soloPill.onClick = [this]
    {
        processor.soloBand.exchange (soloPill.getToggleState() ? band : -1);
    };
    deleteButton.onClick = [this]
    {
        if (onDelete)
            onDelete();
    };
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };

    typeBox.addItemList (cardItems (bpType), 1);
    slopeBox.addItemList (cardItems (bpSlope), 1);
    placeBox.addItemList (cardItems (bpPlace), 1);
    followBox.addItemList (cardItems (bpTrack), 1);
    delayTimeBox.addItemList (cardItems (bpDtime), 1);

    sizeKnob.slider.setTooltip ("SIZE: how big the room is - small = a short ambience, big = a long hall tail");
    dampKnob.slider.setTooltip ("DAMP: how dark the tail gets - up = warmer, softer highs in the reverb");
    preDelayKnob.slider.setTooltip ("PRE-DELAY: the reverb starts a little later than the dry sound - keeps a vocal upfront and clear");
    delayTimeBox.setTooltip ("Echo time, synced to the song tempo (T = triplet, D = dotted)");
    attackTimeKnob.slider.setTooltip ("ATTACK TIME: how fast the attack is caught - short = only the very first click, long = a softer, wider front");
    decayKnob.slider.setTooltip ("DECAY: how long the attack part lasts before the SUSTAIN takes over - short = tight snap, long = the boost rings longer");
    haasKnob.slider.setTooltip ("HAAS: the right channel of this region arrives a few ms later - wide without EQ change (keep it under 12 ms for mono safety)");
    feedbackKnob.slider.setTooltip ("FEEDBACK: how many repeats (each repeat a little darker)");
    pingPongPill.setTooltip ("PING-PONG: the echoes bounce left / right");
    soloPill.setTooltip ("Listen to this band's frequency region only");
    closeButton.setTooltip ("Close the panel (or click an empty spot on the display). The band stays.");
    bypassPill.setTooltip ("Bypass this band without deleting it - solo it and toggle BYPASS to hear exactly what it does");
    transientModeSelector.setTooltip ("SHAPE: attack and sustain gains.  PUNCH: hits harder (attack up + body compressed) with automatic make-up, so the level stays the same");
    extScPill.setTooltip ("The band reacts to the plugin's sidechain input (route a kick here to duck the bass region). No sidechain = no movement.");
    followBox.setTooltip ("Follow the played note: the band jumps to the note (x1) or one of its harmonics");
    targetSelector.setTooltip ("Where the band acts: the whole sound, only the attack (transient) or only the sustain (body / tail)");
    flavourSelector.setTooltip ("Which overtones: WARM (2nd-led), EVEN (octaves, sweet), ODD (hollow, clarinet-like), OCTAVE (2nd only), RICH (all)");
    characterSelector.setTooltip ("Saturation character: Tube, Tape, Analog, Digital (hard), Even, Odd");
    regionSelector.setTooltip ("Region: a bell around the frequency, everything below it (LOW) or everything above it (HIGH)");
    rangeKnob.slider.setTooltip ("Dynamic range: how far the gain moves when the region passes the threshold (- = compress, + = expand)");

    regionSelector.getIndex = [this]
    {
        if (band < 0)
            return 0;
        const int type = (int) plainValue (processor, band, bpType);
        return type == BandFilterType::lowShelf ? 1 : type == BandFilterType::highShelf ? 2 : 0;
    };
    for (auto* selector : { &targetSelector, &characterSelector, &flavourSelector, &regionSelector, &transientModeSelector })
        selector->mayWrite = [this] { return showsItsBandsKind(); };
    regionSelector.onPick = [this] (int segment) { pickRegion (segment); };
    transientModeSelector.onPick = [this] (int mode) { pickTransientMode (mode); };

    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &soloPill, &bypassPill, &closeButton, &extScPill, &deleteButton, &typeBox, &slopeBox, &placeBox,
             &followBox, &freqKnob, &gainKnob, &qKnob, &sustainKnob, &rangeKnob, &thresholdKnob, &attackKnob,
             &releaseKnob, &targetSelector, &characterSelector, &flavourSelector, &regionSelector,
             &transientModeSelector, &attackTimeKnob, &decayKnob, &haasKnob, &feedbackKnob, &pingPongPill,
             &delayTimeBox, &sizeKnob, &dampKnob, &preDelayKnob })
        addAndMakeVisible (child);

    setSize (820, 138);
}

NodePanel::~NodePanel()
{
    cancelDrag();
}

std::array<NodePanel::KnobBinding, 15> NodePanel::knobBindings()
{
    return { { { &freqKnob, "freq" }, { &gainKnob, "gain" }, { &qKnob, "q" }, { &sustainKnob, "sus" },
               { &rangeKnob, "dyn" }, { &thresholdKnob, "thr" }, { &attackKnob, "att" }, { &releaseKnob, "rel" },
               { &attackTimeKnob, "tatk" }, { &decayKnob, "tdec" }, { &haasKnob, "haas" }, { &feedbackKnob, "dfb" },
               { &sizeKnob, "rsize" }, { &dampKnob, "rdamp" }, { &preDelayKnob, "rpre" } } };
}

void NodePanel::cancelDrag()
{
    for (const auto& binding : knobBindings())
        binding.knob->cancelDrag();
}

void NodePanel::setBand (int newBand)
{
    band = newBand;
    if (band < 0)
    {
        setVisible (false);
        return;
    }

    // A drag on the previous band's knob must not carry over to this one.
    cancelDrag();

    kind = (int) plainValue (processor, band, bpKind);
    const auto c = kindColour (kind);
    auto& tree = processor.getValueTreeState();
    const auto id = [this] (const char* suffix) { return bandParamId (band, suffix); };

    extScPill.attach (tree, id ("sc"));
    bypassPill.attach (tree, id ("byp"));
    typeBox.attach (tree, id ("type"));
    slopeBox.attach (tree, id ("slope"));
    placeBox.attach (tree, id ("place"));
    followBox.attach (tree, id ("track"));
    for (const auto& binding : knobBindings())
        binding.knob->attach (tree, id (binding.suffix));
    pingPongPill.attach (tree, id ("dpp"));
    delayTimeBox.attach (tree, id ("dtime"));

    const std::pair<Segmented*, const char*> bound[] = { { &targetSelector, "target" }, { &characterSelector, "char" },
                                                         { &flavourSelector, "hmode" }, { &transientModeSelector, "tmode" } };
    for (const auto& [selector, suffix] : bound)
    {
        selector->processor = &processor;
        selector->paramId = id (suffix);
        selector->repaint();
    }

    const int captionKind = juce::jlimit (0, numBandKinds - 1, kind);
    setCaption (gainKnob, gainCaptions[captionKind]);
    setCaption (qKnob, qCaptions[captionKind]);
    setCaption (sustainKnob, "SUSTAIN");

    if (kind != BandKind::eq && kind != BandKind::transient && kind >= 0 && kind < numBandKinds)
    {
        const int k = kind;
        gainKnob.slider.textFromValueFunction = [k] (double value) { return formatKindValue (k, (float) value); };
    }

    for (const auto& binding : knobBindings())
        binding.knob->setAccent (c);
    const std::pair<Knob*, float> rotated[] = { { &freqKnob, -0.04f }, { &sustainKnob, 0.09f }, { &attackTimeKnob, -0.06f },
                                                { &decayKnob, 0.04f },  { &feedbackKnob, 0.06f }, { &dampKnob, 0.05f },
                                                { &preDelayKnob, -0.05f } };
    for (const auto& [knob, amount] : rotated)
        knob->setAccent (c.withRotatedHue (amount));
    qKnob.setAccent (c.withRotatedHue (0.05f).brighter (0.1f));

    for (juce::Component* control : std::initializer_list<juce::Component*> { &delayTimeBox, &pingPongPill, &typeBox, &slopeBox,
                                                                               &placeBox, &followBox, &extScPill, &soloPill })
    {
        control->getProperties().set (props::accent, (int) c.getARGB());
        control->repaint();
    }
    bypassPill.getProperties().set (props::accent, (int) warningRed);
    for (auto* selector : { &targetSelector, &characterSelector, &flavourSelector, &regionSelector, &transientModeSelector })
        selector->accentColour = c;

    const int bit = kind >= 0 && kind < numBandKinds ? 1 << kind : 0;
    const std::pair<juce::Component*, int> visibility[] = {
        { &typeBox, eqOnly },
        { &regionSelector, kinds ({ 1, 2, 3, 4, 5, 6 }) },
        { &placeBox, kinds ({ 0, 1, 2, 3 }) },
        { &rangeKnob, eqOnly }, { &thresholdKnob, eqOnly }, { &attackKnob, eqOnly }, { &releaseKnob, eqOnly }, { &extScPill, eqOnly },
        { &targetSelector, kinds ({ 0, 1, 3 }) },
        { &flavourSelector, kinds ({ BandKind::harmonics }) },
        { &characterSelector, kinds ({ BandKind::saturation }) },
        { &sustainKnob, transientOnly }, { &attackTimeKnob, transientOnly }, { &decayKnob, transientOnly },
        { &transientModeSelector, transientOnly },
        { &haasKnob, kinds ({ BandKind::width }) },
        { &feedbackKnob, kinds ({ BandKind::delay }) }, { &pingPongPill, kinds ({ BandKind::delay }) },
        { &delayTimeBox, kinds ({ BandKind::delay }) },
        { &sizeKnob, kinds ({ BandKind::reverb }) }, { &dampKnob, kinds ({ BandKind::reverb }) },
        { &preDelayKnob, kinds ({ BandKind::reverb }) },
    };
    for (const auto& [control, mask] : visibility)
        control->setVisible ((mask & bit) != 0);

    soloPill.setToggleState (processor.soloBand.load() == band, juce::dontSendNotification);

    updateDynamicControls();
    resized();
    repaint();
}

bool NodePanel::showsItsBandsKind() const
{
    return band >= 0 && (int) plainValue (processor, band, bpKind) == kind;
}

void NodePanel::updateDynamicControls()
{
    if (band < 0)
        return;

    const int type = (int) plainValue (processor, band, bpType);
    bool gainCapable = true, slopeWanted = false;
    if (kind == BandKind::eq)
    {
        gainCapable = bandTypeHasGain (type);
        slopeWanted = isCutType (type);
    }
    if (slopeBox.isVisible() != slopeWanted)
    {
        slopeBox.setVisible (slopeWanted);
        resized();
    }

    gainKnob.slider.setEnabled (gainCapable);
    rangeKnob.slider.setEnabled (gainCapable);
    targetSelector.setEnabled (gainCapable);

    const bool soloed = processor.soloBand.load() == band;
    if (soloPill.getToggleState() != soloed)
        soloPill.setToggleState (soloed, juce::dontSendNotification);

    if (kind == BandKind::transient)
    {
        const bool punch = (int) plainValue (processor, band, bpTmode) == TransientMode::punch;
        setCaption (gainKnob, punch ? "PUNCH" : "ATTACK");
        setCaption (sustainKnob, punch ? "COMP" : "SUSTAIN");
    }

    // Only what changed is repainted: a selector whose choice changed elsewhere, readouts whose text moved
    // and the meters when their levels did.
    for (auto* selector : { &targetSelector, &characterSelector, &flavourSelector, &regionSelector, &transientModeSelector })
        selector->refresh();

    const auto now = readouts();
    if (readoutsStale || now != shownReadouts)
        for (const auto* list : { (const juce::Array<Readout>*) &shownReadouts, &now })
            for (const auto& readout : *list)
                repaint (readout.area);
    shownReadouts = now;
    readoutsStale = false;

    if (! meterArea.isEmpty())
    {
        const auto levels = meterLevels();
        if (metersStale || levels != shownMeters)
            repaint (meterArea.expanded (2));
        shownMeters = levels;
        metersStale = false;
    }
}

std::pair<float, float> NodePanel::meterLevels() const
{
    const auto& meters = processor.getEngine().meters;
    return { meters.attackLevel[band].load(), meters.liveGainDb[band].load() };
}

void NodePanel::pickRegion (int segment)
{
    if (band < 0)
        return;
    beginBandTransaction (processor, {});
    writePlain (processor, band, bpType,
                    (float) (segment == 1 ? BandFilterType::lowShelf : segment == 2 ? BandFilterType::highShelf : BandFilterType::bell));
    recordPendingChanges (processor);
}

void NodePanel::pickTransientMode (int mode)
{
    if (band < 0)
        return;
    beginBandTransaction (processor, "Transient mode");
    writePlain (processor, band, bpTmode, (float) mode);
    if (mode == TransientMode::punch)
    {
        // PUNCH needs a compressed body and a lifted attack to be heard at all.
        if (plainValue (processor, band, bpSus) >= 0.0f)
            writePlain (processor, band, bpSus, -8.0f);
        if (plainValue (processor, band, bpGain) <= 0.0f)
            writePlain (processor, band, bpGain, 6.0f);
    }
    recordPendingChanges (processor);
    updateDynamicControls();
}

void NodePanel::resized()
{
    using R = juce::Rectangle<int>;
    const bool transient = kind == BandKind::transient;
    const bool simpleFollow = kind == BandKind::width || kind == BandKind::delay || kind == BandKind::reverb;

    typeBox.setBounds (18, 48, 172, 24);
    regionSelector.setBounds (18, 48, 172, 24);
    placeBox.setBounds (18, 78, 84, 24);
    followBox.setBounds (simpleFollow ? R (18, 78, 172, 24) : R (106, 78, 84, 24));
    slopeBox.setBounds (18, 108, 172, 24);
    transientModeSelector.setBounds (18, 108, 172, 24);

    if (transient)
    {
        freqKnob.setBounds (214, 40, 64, 79);
        gainKnob.setBounds (290, 12, 92, 107);
        sustainKnob.setBounds (392, 12, 92, 107);
        qKnob.setBounds (494, 40, 64, 79);
    }
    else
    {
        freqKnob.setBounds (226, 40, 64, 79);
        gainKnob.setBounds (312, 12, 92, 107);
        qKnob.setBounds (426, 40, 64, 79);
    }

    closeButton.setBounds (782, 22, 24, 22);
    deleteButton.setBounds (closeButton.getX() - 68, 22, 62, 22);
    soloPill.setBounds (deleteButton.getX() - 60, 22, 54, 22);
    bypassPill.setBounds (soloPill.getX() - 76, 22, 70, 22);

    switch (kind)
    {
        case BandKind::eq:
        {
            Knob* dynamics[] = { &rangeKnob, &thresholdKnob, &attackKnob, &releaseKnob };
            for (int i = 0; i < 4; ++i)
                dynamics[i]->setBounds (588 + 54 * i, 50, 54, 58);
            extScPill.setBounds (588, 110, 60, 22);
            targetSelector.setBounds (654, 110, 150, 22);
            break;
        }
        case BandKind::harmonics:
        case BandKind::saturation:
            (kind == BandKind::harmonics ? flavourSelector : characterSelector).setBounds (588, 58, 216, 24);
            targetSelector.setBounds (588, 96, 216, 22);
            break;
        case BandKind::transient:
            attackTimeKnob.setBounds (588, 46, 62, 76);
            decayKnob.setBounds (654, 46, 62, 76);
            break;
        case BandKind::width: haasKnob.setBounds (588, 46, 70, 80); break;
        case BandKind::delay:
            delayTimeBox.setBounds (588, 54, 96, 24);
            pingPongPill.setBounds (588, 88, 96, 24);
            feedbackKnob.setBounds (696, 46, 70, 80);
            break;
        case BandKind::reverb:
            sizeKnob.setBounds (588, 46, 66, 80);
            dampKnob.setBounds (658, 46, 66, 80);
            preDelayKnob.setBounds (728, 46, 70, 80);
            break;
        default: break;
    }

    meterArea = transient ? R (726, 52, 78, 70) : R();
}

//==============================================================================
void NodePanel::paintBody (juce::Graphics& g, int bodyKind) const
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const auto c = kindColour (bodyKind);
    const bool transient = bodyKind == BandKind::transient;
    const float tl = transient ? 280.0f : 300.0f, tr = transient ? 494.0f : 416.0f, tm = transient ? 387.0f : 358.0f;

    // The card's outline, with a raised tab over the main knobs.
    juce::Path outline;
    outline.startNewSubPath (0.0f, H);
    outline.lineTo (0.0f, 26.0f);
    outline.quadraticTo (0.0f, 16.0f, 10.0f, 16.0f);
    outline.lineTo (tl - 34.0f, 16.0f);
    outline.cubicTo (tl - 8.0f, 16.0f, tl - 6.0f, 0.0f, tl + 22.0f, 0.0f);
    outline.lineTo (tr - 22.0f, 0.0f);
    outline.cubicTo (tr + 6.0f, 0.0f, tr + 8.0f, 16.0f, tr + 34.0f, 16.0f);
    outline.lineTo (W - 10.0f, 16.0f);
    outline.quadraticTo (W, 16.0f, W, 26.0f);
    outline.lineTo (W, H);
    outline.closeSubPath();

    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 22, { 0, -2 }).drawForPath (g, outline);
    g.setGradientFill (juce::ColourGradient (cardBody::fillTop, 0.0f, 0.0f, cardBody::fillBottom, 0.0f, H, false));
    g.fillPath (outline);
    g.setGradientFill (juce::ColourGradient (c.withAlpha (0.1f), tm, 0.0f, c.withAlpha (0.0f), tm, 0.8f * H, true));
    g.fillPath (outline);
    g.setColour (c.withAlpha (0.38f));
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

void NodePanel::paint (juce::Graphics& g)
{
    const float H = (float) getHeight();
    const auto c = kindColour (kind);
    const int bodyKind = kind;
    bodyPicture.paint (g, getLocalBounds(), bodyKind, [this, bodyKind] (juce::Graphics& body) { paintBody (body, bodyKind); });

    g.setColour (c);
    g.fillEllipse (18.0f, 25.0f, 7.0f, 7.0f);

    if (band >= 0)
    {
        g.setColour (juce::Colour (palette::cream));
        g.setFont (lookFont (look, 9.6f));
        drawTrackedText (g, "BAND " + juce::String (band + 1) + "  " + bandKindName (kind).toUpperCase(),
                         juce::Justification::centredLeft, { 31.0f, 19.0f, 200.0f, 18.0f }, 1.0f);
    }

    g.setColour (juce::Colour (palette::hairline));
    g.drawVerticalLine (202, 30.0f, H - 10.0f);
    g.drawVerticalLine (574, 30.0f, H - 10.0f);

    if (band >= 0)
    {
        paintReadouts (g);
        paintTransientMeters (g, c);
    }
}

juce::String NodePanel::harmonicLevelText (float rms)
{
    if (! (rms > 1e-6f))
        return "-";
    return juce::String (20.0f * std::log10 (juce::jmax (rms, 1e-9f)), 1) + " dB";
}

bool NodePanel::isSilentEffectBand() const
{
    // Only the first four Delay (Reverb) bands that are on, in band order, are heard.
    int before = 0;
    for (int b = 0; b < numBands; ++b)
    {
        if (plainValue (processor, b, bpOn) <= 0.5f || (int) plainValue (processor, b, bpKind) != kind)
            continue;
        if (b == band)
            return before >= 4;
        ++before;
    }
    return true; // this band is off
}

// The readouts sit where no control covers them: the EQ and harmonic levels in the free column between the
// Q knob and the right-hand controls, the silent-band warning under the main knobs.
juce::Array<NodePanel::Readout> NodePanel::readouts() const
{
    juce::Array<Readout> shown;
    if (band < 0)
        return shown;

    const auto& meters = processor.getEngine().meters;
    const auto grey = juce::Colour (palette::mutedGrey);
    switch (kind)
    {
        case BandKind::eq:
            shown.add ({ "now " + formatDb (meters.liveGainDb[band].load()), { 496, 52, 76, 18 }, grey });
            shown.add ({ "level " + juce::String (juce::roundToInt (meters.detectorDb[band].load())) + " dB", { 496, 72, 76, 18 }, grey });
            break;
        case BandKind::harmonics:
        case BandKind::saturation:
            shown.add ({ harmonicLevelText (meters.harmonicRms[band].load()), { 496, 52, 76, 18 }, grey });
            break;
        case BandKind::delay:
        case BandKind::reverb:
            if (isSilentEffectBand())
                shown.add ({ juce::String ("max 4") + (kind == BandKind::delay ? " delay" : " reverb") + " bands - this one is silent",
                             { 214, 120, 356, 16 }, juce::Colour (warningRed) });
            break;
        default: break;
    }
    return shown;
}

void NodePanel::paintReadouts (juce::Graphics& g)
{
    g.setFont (plainFont (juce::Font::plain, 10.5f));
    const auto now = readouts();
    if (now != shownReadouts)
        for (const auto* list : { (const juce::Array<Readout>*) &shownReadouts, &now })
            for (const auto& readout : *list)
                readoutsStale = readoutsStale || g.clipRegionIntersects (readout.area);
    for (const auto& readout : now)
    {
        g.setColour (readout.colour);
        g.drawText (readout.text, readout.area, juce::Justification::centredLeft, true);
    }

    if (kind == BandKind::width)
    {
        g.setColour (juce::Colour (palette::mutedGrey));
        g.drawFittedText ("WIDTH = side level of this region (100 % = untouched, down = narrower / mono, up = wider).\n"
                          "HAAS widens without changing the tone.",
                          668, 46, getWidth() - 684, 70, juce::Justification::centredLeft, 4);
    }
}

void NodePanel::paintTransientMeters (juce::Graphics& g, juce::Colour c)
{
    if (meterArea.isEmpty())
        return;

    const auto levels = meterLevels();
    const float a = levels.first, gain = levels.second;
    metersStale = metersStale || (levels != shownMeters && g.clipRegionIntersects (meterArea.expanded (2)));
    const auto area = meterArea.toFloat();
    const float x = area.getX(), w = area.getWidth();
    float y = area.getY(), remaining = area.getHeight();
    const auto take = [&remaining] (float wanted)
    {
        const float got = juce::jmin (remaining, wanted);
        remaining -= got;
        return got;
    };
    g.setFont (plainFont (juce::Font::plain, 10.5f));

    // A caption row, then an empty bar track under it.
    const auto captionedTrack = [&] (const juce::String& caption)
    {
        const float textHeight = take (14.0f);
        g.setColour (juce::Colour (palette::mutedGrey));
        g.drawText (caption, juce::Rectangle<float> (x, y, w, textHeight), juce::Justification::centredLeft, false);
        y += textHeight;
        const juce::Rectangle<float> bar (x, y, w, take (10.0f));
        y += bar.getHeight();
        g.setColour (juce::Colour (0xff0a0d12));
        g.fillRoundedRectangle (bar, 3.0f);
        return bar;
    };

    const auto attackBar = captionedTrack ("attack detected");
    g.setColour (c);
    g.fillRoundedRectangle (attackBar.withWidth (juce::jmax (juce::jlimit (0.0f, 1.0f, a) * w, 0.0f)), 3.0f);
    y += take (8.0f);

    // The applied gain grows from the middle: right for a boost, left for a cut.
    const auto appliedBar = captionedTrack ("applied");
    const float v = juce::jlimit (-1.0f, 1.0f, gain / 12.0f);
    const float centre = x + w / 2.0f;
    g.setColour (c.withRotatedHue (v < 0.0f ? 0.08f : 0.0f));
    g.fillRoundedRectangle (juce::jmin (centre + v * w / 2.0f, centre), appliedBar.getY(), std::abs (v) * w / 2.0f,
                            appliedBar.getHeight(), 3.0f);

    g.setColour (juce::Colour (palette::cream));
    g.drawText (formatDb (gain), juce::Rectangle<float> (x, appliedBar.getY() - 14.0f, w, 14.0f),
                juce::Justification::centredRight, true);
}
} // namespace ui
