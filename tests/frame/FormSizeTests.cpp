// Every dialog and window of the program opens at its design size with every control inside its client area,
// its caption in the title bar and its place on the screen as its position says. Each form also leaves a
// screenshot for a person to look at. A new dialog or window is added to the list Forms below.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "beamui/AidRelat.h"
#include "beamui/OtherDat.h"
#include "core/WindowRegistry.h"
#include "shell/MainForm.h"
#include "shell/SplashWd.h"
#include "beamui/ConfirmI.h"
#include "beamui/Dlg__KEM.h"
#include "beamui/Ion_Defn.h"
#include "beamui/Particle.h"
#include "frame/About_QN.h"
#include "frame/FindUnit.h"
#include "frame/Inventor.h"
#include "frame/DlgDebug.h"
#include "frame/Dlg_GoTo.h"
#include "frame/Notebook.h"
#include "frame/RefQuarn.h"
#include "frame/UserTitl.h"
#include "frame/Wnd_Main.h"
#include "platform/Dialogs.h"
#include "platform/Testing.h"

#include "MainWindowFixture.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;

struct TFormEntry {
    const char* Name;  // also the screenshot's name
    std::function<std::shared_ptr<TForm>()> Make;
};

template <class T>
std::shared_ptr<TForm> Made() {
    return std::shared_ptr<TForm>(MakeForm<T>(nullptr).release());
}

// The forms as their launchers make them (owner, fields filled); a form made by another object is returned
// with that object kept alive beside it.
const TFormEntry Forms[] = {
    {"about", Made<TAboutQN>},
    {"references", Made<TReferenceQN>},
    {"go_to", Made<TLineDialog>},
    {"user_title", Made<TUsrTitle>},
    {"debug_watches", Made<TDebugWatches>},
    {"notebook", Made<TNotebookWnd>},
    {"main_window", Made<TMain_Window>},
    {"splash", Made<TSplash_Window>},
    {"main_form", Made<TMain_Form>},
    {"relativistic_data", Made<TRelativisticDlg>},
    {"other_basic_data", Made<TOtherDataDlg>},
    {"find_unit", Made<TUnitDialog>},
    {"inventory", Made<TInventoryWnd>},
    {"beam_ion", Made<TParticleDlg>},
    {"user_ion", Made<TIonDefn>},
    {"beam_energy", Made<TKEMDlg>},
    {"confirm_beam_ion", Made<TIonConfirmDlg>},
    {"find",
     [] {
         std::shared_ptr<TForm> owner = Made<TForm>();
         auto* find = new TFindDialog(owner.get());
         find->Execute();
         return std::shared_ptr<TForm>(owner, find->Window());
     }},
};

// Every control lies in its parent's client area, all the way down.
void ExpectInside(const TWinControl& parent, const std::string& path) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        const TControl* c = parent.Controls(i);
        const TRect r = c->BoundsRect();
        const std::string name = path + "/" + (c->Name().empty() ? "#" + std::to_string(i) : c->Name());
        EXPECT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= parent.ClientWidth() && r.Bottom <= parent.ClientHeight())
            << name << " at " << r.Left << "," << r.Top << "-" << r.Right << "," << r.Bottom << " outside "
            << parent.ClientWidth() << "x" << parent.ClientHeight();
        if (auto* w = dynamic_cast<const TWinControl*>(c)) ExpectInside(*w, name);
    }
}

class FormSizeTest : public testing::MainWindowTest {
protected:
    void TearDown() override {
        ClearWindowRegistry();
        NotebookWnd = nullptr;
        MainWindowTest::TearDown();
    }
};

TEST_F(FormSizeTest, EveryFormOpensAtItsDesignSizeWithItsControlsInside) {
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    for (const TFormEntry& entry : Forms) {
        SCOPED_TRACE(entry.Name);
        std::shared_ptr<TForm> form = entry.Make();
        ASSERT_NE(form, nullptr);
        form->Show();
        testing::ProcessEvents();
        const TPoint design = form->DesignClientSize();
        EXPECT_EQ(form->ClientWidth(), design.X);
        EXPECT_EQ(form->ClientHeight(), design.Y);
        EXPECT_GT(design.X * design.Y, 320 * 240 / 4) << "a design size was given";
        ExpectInside(*form, form->Name());
        EXPECT_EQ(testing::WindowTitle(*form), form->Caption());
        const TRect r = testing::WindowRect(*form);
        if (form->Position() == poScreenCenter) {
            // Within the frame's width: the frame is not known before the window is first shown.
            EXPECT_NEAR(r.Left, (1024 - r.Width()) / 2, 3) << "centred on the screen";
            EXPECT_NEAR(r.Top, (1024 - r.Height()) / 2, 3);
        }
        testing::SaveWindowPng(*form, std::string(LATTICOR_SCREENSHOT_DIR "/form_") + entry.Name + ".png");
        form.reset();
        Main_Window = nullptr;
        NotebookWnd = nullptr;
        testing::ProcessEvents();
    }
}

TEST_F(FormSizeTest, DialogsStandWhereTheirPositionSays) {
    auto owner = MakeForm<TForm>(nullptr);
    owner->SetBounds(100, 50, 600, 500);
    owner->Show();
    struct Case {
        TPosition Position;
        bool OwnerShown;
        int Left, Top;  // of a 200 x 100 dialog owned by the form at 100, 50 of 600 x 500
    };
    const Case cases[] = {
        {poScreenCenter, true, 412, 462},    {poDesktopCenter, true, 412, 462},
        {poOwnerFormCenter, true, 300, 250}, {poOwnerFormCenter, false, 412, 462},
        {poDesigned, true, 30, 40},
    };
    for (const Case& c : cases) {
        owner->SetVisible(c.OwnerShown);
        auto dialog = MakeForm<TForm>(owner.get());
        dialog->SetBorderStyle(bsDialog);
        dialog->SetBounds(30, 40, 200, 100);
        dialog->SetPosition(c.Position);
        dialog->Show();
        testing::ProcessEvents();
        const TRect r = testing::WindowRect(*dialog);
        EXPECT_NEAR(r.Left, c.Left, 3) << c.Position << " owner shown " << c.OwnerShown << " (within the frame)";
        EXPECT_NEAR(r.Top, c.Top, 3) << c.Position;
        EXPECT_EQ(dialog->ClientHeight(), 100) << "a fixed border keeps the size the form was given";
    }

    // A menu added to a form sized by its client area keeps that area; a fixed border follows later changes.
    auto form = MakeForm<TForm>(nullptr);
    form->SetBorderStyle(bsSingle);
    form->SetClientWidth(500);
    form->SetClientHeight(300);
    auto* menu = new TMainMenu(form.get());
    TMainMenu::AddItem(menu->AddMenu("File"), "Open");
    form->SetMenu(menu);
    form->SetClientWidth(450);
    form->Show();
    testing::ProcessEvents();
    EXPECT_EQ(form->ClientWidth(), 450);
    EXPECT_EQ(form->ClientHeight(), 300);
    EXPECT_GT(form->Height(), 300) << "the menu bar lies above the client area";
}

}  // namespace
}  // namespace latticor
