// The editor's popups in a real window: the node, add and preset menus draw with the editor's look, the
// keyboard shortcuts work again once a menu or a combo-box list has closed (but the keyboard is never taken
// from another application), and the SAVE dialog opens over the editor with its name field ready for
// typing. They need a display (windows open).
#include "support/EditorHarness.h"
#include "support/OtherXWindow.h"
#include "support/RealXInput.h"
#include "support/Screenshots.h"
#include "ui/params/BandCommands.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
bool haveDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

struct EditorPopups : ::testing::Test
{
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no display";

        // Away from the screen's centre, so that "over the editor" and "centred on the screen" differ.
        editor.reset (static_cast<QuorvaneEditor*> (processor.createEditor()));
        editor->setTopLeftPosition (60, 50);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pumpMessages (100);

        set (2, "on", 1.0f);
        set (2, "kind", 0.0f);
        set (2, "type", 0.0f);
        set (2, "freq", 1000.0f);
        set (2, "gain", 6.0f);
        root().selectTab (0);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (50);
        editor.reset();
    }

    ui::QuorvaneUI& root() { return editor->root; }
    ui::SpectrumView& view() { return root().view; }
    void set (int band, const char* suffix, float value) { processor.setParameterPlain (bandParamId (band, suffix), value); }

    void rightClick (juce::Point<float> p)
    {
        const auto mods = juce::ModifierKeys::rightButtonModifier;
        view().mouseDown (mouseEvent (view(), p, p, false, mods));
        view().mouseUp (mouseEvent (view(), p, p, false, mods));
    }

    void openNodeMenu() { rightClick (view().nodePosition (2)); }
    void openAddMenu() { rightClick ({ 200.0f, 60.0f }); }
    void openPresetMenu() { root().showPresetMenu(); }
    void openTypeBox()
    {
        view().selectBand (2);
        auto& box = view().nodePanel.typeBox;
        const auto centre = box.getLocalBounds().getCentre().toFloat();
        box.mouseDown (mouseEvent (box, centre, centre, false));
        box.mouseUp (mouseEvent (box, centre, centre, false));
    }

    // The popup that is open now (the modal component on top), after its window has come up.
    static juce::Component* openPopup()
    {
        pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; });
        return juce::Component::getCurrentlyModalComponent();
    }

    // Closes what is open and runs the editor's refresh once every popup is gone, as the next frame would.
    void closePopupsAndRefresh()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
        root().tick (1.0 / 60.0);
    }

    QuorvaneProcessor processor;
    std::unique_ptr<QuorvaneEditor> editor;
};

// The tests that need the display's keyboard focus; CTest runs them alone (see tests/CMakeLists.txt), since
// any other window that opens meanwhile could take the focus from them.
using EditorKeyboardFocus = EditorPopups;
} // namespace

TEST_F (EditorPopups, MenusDrawWithTheEditorsLook)
{
    const std::pair<const char*, void (EditorPopups::*)()> menus[] = {
        { "node menu", &EditorPopups::openNodeMenu },
        { "add menu", &EditorPopups::openAddMenu },
        { "preset menu", &EditorPopups::openPresetMenu },
    };
    for (const auto& [name, open] : menus)
    {
        (this->*open)();
        auto* menu = openPopup();
        ASSERT_NE (menu, nullptr) << name;
        EXPECT_EQ (&menu->getLookAndFeel(), &root().look) << name;

        // The panel colour inside a hairline outline, not JUCE's default grey.
        const auto image = menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f);
        EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff222b39u) << name;
        EXPECT_EQ (image.getPixelAt (3, image.getHeight() - 3).getARGB(), 0xff121720u) << name;
        if (const auto folder = screenshotFolder(); folder != juce::File())
            writePng (image, folder.getChildFile (juce::String ("popup-") + juce::String (name).replaceCharacter (' ', '-') + ".png"));

        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (50);
    }
}

TEST_F (EditorKeyboardFocus, ShortcutsWorkAgainWhenAPopupHasClosed)
{
    root().grabKeyboardFocus();
    pumpMessages (50);
    if (! root().hasKeyboardFocus (true))
        GTEST_SKIP() << "this display gives the window no keyboard focus";

    const std::pair<const char*, void (EditorPopups::*)()> popups[] = {
        { "node menu", &EditorPopups::openNodeMenu },
        { "add menu", &EditorPopups::openAddMenu },
        { "type box", &EditorPopups::openTypeBox },
        { "preset menu", &EditorPopups::openPresetMenu },
    };
    for (const auto& [name, open] : popups)
    {
        root().selectTab (0);
        (this->*open)();
        ASSERT_NE (openPopup(), nullptr) << name;

        // On X11 the popup's window takes the keyboard, and it does not come back when the popup closes.
        juce::Component::unfocusAllComponents();
        closePopupsAndRefresh();

        EXPECT_TRUE (root().hasKeyboardFocus (true)) << name;
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleKeyPress (juce::KeyPress ('5', 0, '5'));
        EXPECT_EQ (ui::tabIndex (root().currentTab), 4) << name << ": the digit key selects its tab";
    }
}

TEST_F (EditorKeyboardFocus, NoKeyboardIsTakenFromAnotherApplication)
{
    OtherXWindow other;
    ASSERT_TRUE (other.isOpen());

    const std::pair<const char*, void (EditorPopups::*)()> popups[] = {
        { "node menu", &EditorPopups::openNodeMenu },
        { "preset menu", &EditorPopups::openPresetMenu },
    };
    for (const auto& [name, open] : popups)
    {
        root().selectTab (0);
        root().grabKeyboardFocus();
        pumpMessages (50);
        if (! root().hasKeyboardFocus (true))
            GTEST_SKIP() << "this display gives the window no keyboard focus";

        (this->*open)();
        ASSERT_NE (openPopup(), nullptr) << name;
        juce::Component::unfocusAllComponents(); // the popup's window has the keyboard, as on X11

        // The user clicks into another application while the popup is open; the popup closes.
        other.takeKeyboardFocus();
        pumpMessages (100);
        closePopupsAndRefresh();
        pumpMessages (50);

        EXPECT_TRUE (other.hasKeyboardFocus()) << name << ": the editor took the keyboard back";
        EXPECT_FALSE (root().hasKeyboardFocus (true)) << name;
    }
}

TEST_F (EditorKeyboardFocus, AnotherApplicationThatTakesTheKeyboardAfterAPopupKeepsIt)
{
    OtherXWindow other;
    ASSERT_TRUE (other.isOpen());
    RealXInput input;
    if (! input.isOpen())
        GTEST_SKIP() << "no XTest on this display";

    // The pointer rests on the editor, as after a pick in a popup over it: for a moment after the popup has
    // closed, the editor takes the keyboard back whenever it goes elsewhere.
    const auto centre = editor->getScreenBounds().getCentre();
    input.move (centre.x, centre.y);
    ASSERT_TRUE (pumpUntil ([&] { return juce::Desktop::getMousePosition() == centre; }));
    root().grabKeyboardFocus();
    pumpUntil ([&] { return root().hasKeyboardFocus (true); }, 2.0);
    if (! root().hasKeyboardFocus (true))
        GTEST_SKIP() << "this display gives the window no keyboard focus";

    openNodeMenu();
    ASSERT_NE (openPopup(), nullptr);
    juce::Component::unfocusAllComponents(); // the popup's window has the keyboard, as on X11
    closePopupsAndRefresh();
    ASSERT_TRUE (root().hasKeyboardFocus (true));
    ASSERT_GT (root().keyboardReturnSeconds, 0.0) << "the editor does not take the keyboard back at all";

    // A second of frames later, the user clicks into another application. The editor's refresh runs on (the
    // frames are counted, not timed): its taking back has ended, and the other application keeps the keyboard.
    const auto frames = [this] (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            root().tick (1.0 / 60.0);
            pumpMessages (1);
        }
    };
    frames (60);
    EXPECT_LE (root().keyboardReturnSeconds, 0.0) << "the editor still takes the keyboard back a second after the popup closed";
    other.takeKeyboardFocus();
    ASSERT_TRUE (other.hasKeyboardFocus());
    frames (60);
    EXPECT_FALSE (editor->getPeer()->isFocused()) << "the editor took the keyboard back"; // also sends what it asked
    EXPECT_TRUE (other.hasKeyboardFocus()) << "the editor took the keyboard back";
}

TEST_F (EditorKeyboardFocus, SaveDialogOpensOverTheEditorReadyForTheName)
{
    root().grabKeyboardFocus();
    root().showSaveDialog();
    pumpMessages (100);
    ASSERT_NE (root().dialog, nullptr);
    auto& dialog = *root().dialog;

    const auto editorCentre = editor->getScreenBounds().getCentre();
    EXPECT_LE (dialog.getScreenBounds().getCentre().getDistanceFrom (editorCentre), 2) << "centred on the editor";

    auto* field = dialog.getTextEditor ("name");
    ASSERT_NE (field, nullptr);
    EXPECT_TRUE (field->hasKeyboardFocus (false));
    ASSERT_NE (dialog.getPeer(), nullptr);
    dialog.getPeer()->handleKeyPress (juce::KeyPress ('a', 0, 'a'));
    EXPECT_EQ (field->getText(), "a");

    // Under a window manager the keyboard may stay with the editor's window (the manager puts the dialog's
    // window up later, or does not focus it): what is typed there goes into the name all the same.
    juce::Component::unfocusAllComponents();
    editor->getPeer()->handleKeyPress (juce::KeyPress ('b', 0, 'b'));
    EXPECT_EQ (field->getText(), "ab");
    EXPECT_TRUE (field->hasKeyboardFocus (false));
    if (const auto folder = screenshotFolder(); folder != juce::File())
        writePng (dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 1.0f), folder.getChildFile ("popup-save-dialog.png"));

    // Closed, the dialog hands the keyboard back to the editor.
    dialog.exitModalState (0);
    closePopupsAndRefresh();
    EXPECT_TRUE (root().hasKeyboardFocus (true));
}

namespace
{
// The editor as a plug-in's editor is shown: its own window inside a window of the host, and everything the
// user does reaches it through the X server (XTest), so that the server, not the test, decides which window
// gets the keyboard.
struct EditorInAHostWindow : EditorPopups
{
    struct HostWindow : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    };

    void SetUp() override
    {
        EditorPopups::SetUp();
        if (IsSkipped())
            return;
        if (! input.isOpen())
            GTEST_SKIP() << "no XTest on this display";

        host.setBounds (40, 40, 1220, 780);
        host.addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
        host.setVisible (true);
        pumpMessages (100);
        editor->removeFromDesktop();
        editor->setTopLeftPosition (editorPlace);
        editor->addToDesktop (0, host.getPeer()->getNativeHandle());
        editor->setVisible (true);
        pumpMessages (300);
    }

    void TearDown() override
    {
        EditorPopups::TearDown();
        host.removeFromDesktop();
    }

    // Where a point of a component lies on the screen. JUCE may not yet know where a window inside another
    // window lies on the screen; the editor's place inside the host's window is known.
    juce::Point<int> onScreen (juce::Component& c, juce::Point<float> local)
    {
        if (c.getTopLevelComponent() != editor.get())
            return c.localPointToGlobal (local).roundToInt();
        return host.getScreenPosition() + editorPlace + editor->getLocalPoint (&c, local).roundToInt();
    }

    void clickOn (juce::Component& c, juce::Point<float> local, int button = 1)
    {
        // As a hand does it: the pointer arrives, rests a moment (a menu highlights what it is over on a
        // timer), and the button goes down and up.
        // A window manager gives the keyboard to the host's window first (clicks into a window it manages
        // focus that window); without a window manager this is done here, so that the test does not depend on
        // having one.
        const auto p = onScreen (c, local);
        input.move (p.x, p.y);
        pumpMessages (150);
        input.giveKeyboardTo (host.getPeer()->getNativeHandle());
        input.button (button, true);
        pumpMessages (40);
        input.button (button, false);
        pumpMessages (150);
    }

    void clickCentre (juce::Component& c) { clickOn (c, c.getLocalBounds().getCentre().toFloat()); }

    // Picks item `index` (separators and headers count) of the popup that is open, with the mouse.
    void pick (int index)
    {
        auto* popup = openPopup();
        ASSERT_NE (popup, nullptr);
        ASSERT_LT (index, popup->getNumChildComponents());
        auto& item = *popup->getChildComponent (index);
        const auto p = onScreen (item, item.getLocalBounds().getCentre().toFloat());
        input.move (p.x, p.y);
        pumpMessages (150);
        input.button (1, true);
        pumpMessages (40);
        input.button (1, false);
        pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
        // A moment after the popup's window has gone, a window manager hands the keyboard to the host's window.
        pumpMessages (30);
        input.giveKeyboardTo (host.getPeer()->getNativeHandle());
        pumpMessages (150);
    }

    void press (const char* keysym, bool ctrl = false)
    {
        input.key (keysym, ctrl);
        pumpMessages (150);
    }

    float band (const char* suffix) { return processor.rawParameterValue (bandParamId (2, suffix)); }
    int bandsOn()
    {
        int on = 0;
        for (int b = 0; b < numBands; ++b)
            on += processor.rawParameterValue (bandParamId (b, "on")) > 0.5f ? 1 : 0;
        return on;
    }

    HostWindow host;
    const juce::Point<int> editorPlace { 20, 30 };
    RealXInput input;
};
} // namespace

TEST_F (EditorInAHostWindow, RealKeysReachTheEditorAfterEveryPopup)
{
    // The user clicks into the editor (an empty spot of the header) and the digit keys work.
    clickOn (root(), { 380.0f, 30.0f });
    press ("3");
    ASSERT_EQ (ui::tabIndex (root().currentTab), 2) << "the click gave the editor no keyboard";
    press ("1");
    ASSERT_EQ (ui::tabIndex (root().currentTab), 0);


    // After each pick: a digit key switches the tab, and Ctrl+Z takes the pick back.
    const auto keysWork = [this] (const char* what, const std::function<bool()>& pickUndone)
    {
        press ("5");
        EXPECT_EQ (ui::tabIndex (root().currentTab), 4) << what << ": the digit key went elsewhere";
        press ("z", true);
        EXPECT_TRUE (pickUndone()) << what << ": Ctrl+Z went elsewhere";
        press ("1");
        EXPECT_EQ (ui::tabIndex (root().currentTab), 0) << what;
    };

    // Node menu: "Duplicate band".
    clickOn (view(), view().nodePosition (2), 3);
    pick (2);
    ASSERT_EQ (bandsOn(), 2) << "duplicated";
    keysWork ("node menu", [this] { return bandsOn() == 1; });

    // The card's type box: "Low Shelf"; its placement box: "Side".
    clickOn (view(), view().nodePosition (2));
    ASSERT_TRUE (view().nodePanel.isVisible());
    clickCentre (view().nodePanel.typeBox);
    pick (1);
    ASSERT_EQ (band ("type"), 1.0f);
    keysWork ("type box", [this] { return band ("type") == 0.0f; });

    clickOn (view(), view().nodePosition (2));
    clickCentre (view().nodePanel.placeBox);
    pick (2);
    ASSERT_EQ (band ("place"), 2.0f);
    keysWork ("placement box", [this] { return band ("place") == 0.0f; });

    // Preset menu: "INIT".
    clickCentre (root().presetButton);
    pick (3);
    ASSERT_EQ (band ("on"), 0.0f) << "INIT loaded";
    keysWork ("preset menu", [this] { return band ("on") == 1.0f; });

    // SAVE: the name takes the keys at once, Return saves, and the keys work again afterwards.
    clickCentre (root().saveButton);
    input.type ("keys");
    press ("Return");
    EXPECT_TRUE (QuorvaneProcessor::presetFolder().getChildFile ("keys.qvpreset").existsAsFile());
    press ("5");
    EXPECT_EQ (ui::tabIndex (root().currentTab), 4) << "after SAVE";
}



