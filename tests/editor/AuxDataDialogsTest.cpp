// The edit window's auxiliary-data dialogs driven as a user drives them, offscreen: units chosen by typed
// index with their status lines, saves read back from the auxiliary tables, full tables, the question on
// leaving, the numbers the dialogs compute, the text blocks on the clipboard and in the notebook, and the
// slice checks after a dialog closes. Each dialog leaves a screenshot for a person to look at.
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "core/AuxSets.h"
#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/WindowRegistry.h"
#include "datasheet/SheetGeometry.h"
#include "editor/Aux_Cavi.h"
#include "editor/Aux_EBen.h"
#include "editor/Aux_Heli.h"
#include "editor/Aux_Matr.h"
#include "editor/Aux_Scat.h"
#include "editor/Aux_Wigg.h"
#include "editor/Aux__RFQ.h"
#include "editor/EditorWindows.h"
#include "editor/Wnd_Edit.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

// Creates the directory before handing out the path, so the first screenshot of a fresh build has
// somewhere to go. create_directories accepts a directory that already exists, so repeated calls
// do no harm.
std::string ScreenshotPath(const std::string& name) {
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    return std::string(LATTICOR_SCREENSHOT_DIR) + "/" + name;
}

// Cuts the text at each CR LF pair. Text after the last pair becomes a line only if it is not
// empty, so "a\r\n" gives one line while "a\r\n\r\n" gives "a" and "". A block whose last expected
// line is "" therefore ends in two pairs.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t b = 0;
    // The end position e is assigned in the loop condition before it is first read, and b then
    // steps over both characters of the separator.
    for (std::size_t e; (e = text.find("\r\n", b)) != std::string::npos; b = e + 2) lines.push_back(text.substr(b, e - b));
    if (b < text.size()) lines.push_back(text.substr(b));
    return lines;
}

// Every edit of a dialog (in its groups too), in creation order.
void CollectEdits(const TWinControl& parent, std::vector<TEdit*>& edits) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        TControl* c = parent.Controls(i);
        // An edit is tested for first and taken as a leaf; other window controls are searched
        // recursively, which keeps an edit inside a group at its group's place in the order.
        if (auto* e = dynamic_cast<TEdit*>(c)) edits.push_back(e);
        else if (auto* w = dynamic_cast<TWinControl*>(c)) CollectEdits(*w, edits);
    }
}

// The button of a dialog whose caption begins with text.
TButton* FindButton(const TWinControl& parent, const std::string& text) {
    // Depth-first search that returns the first match. Matching the beginning of the caption lets
    // one phrase such as "Save this data" serve dialogs of different classes. The callers
    // dereference the result at once, so the phrase must occur in the dialog under test.
    for (int i = 0; i < parent.ControlCount(); ++i) {
        TControl* c = parent.Controls(i);
        // A button with another caption falls through to the container test below instead of
        // ending the search.
        if (auto* b = dynamic_cast<TButton*>(c); b && b->Caption().starts_with(text)) return b;
        if (auto* w = dynamic_cast<TWinControl*>(c))
            if (TButton* b = FindButton(*w, text)) return b;
    }
    return nullptr;
}

// Fixture that owns the scripted session and a live edit window, while the lattice itself sits in
// global arrays. A test writes units into rows, puts the cursor on one, queues the answers to the
// message boxes it expects and then calls Run, which opens the dialog through its menu item and
// lets the scripts act as the user.
class AuxDataTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        // The session comes before any window, and the edit window is made last, once the window
        // registry, the screen scale, the drawing tools and the cell layout are in place.
        session_ = std::make_unique<Session>();
        RegisterEditorWindows();
        SetScreenSize(1024, 1024);
        ScaleToScreen();
        CreateDrawingTools();
        LayoutCells(1);
        StartingUp = false;
        // The same count that FreshLattice restores, so tests can write to any row up to MaxUnits
        // without adjusting it.
        UnitCount = MaxUnits + 1;
        WorkingWindow = "edit";
        window_ = MakeForm<TEdit_Window>(nullptr);
        window_->Show();
        ProcessEvents();
    }
    void TearDown() override {
        // The window goes before the session, the reverse of their creation. Both are reset by
        // hand, not left to the destructors, so that the registry is cleared after the window is
        // gone.
        window_.reset();
        session_.reset();
        ClearWindowRegistry();
    }
    static void Unit(int i, const char* name, const char* type, double length) {
        // Row 0 serves as the template, so whatever a previous use left in the other columns of
        // row i is overwritten. Columns that a test sets itself, such as HalfGap, must therefore
        // be written after this call.
        CopyUnitRow(i, 0);
        UnitName[i] = name;
        UnitType[i] = type;
        UnitLength[i] = length;
    }
    // An empty lattice with empty auxiliary tables (the shared reset would take the message boxes back).
    static void FreshLattice() {
        for (int i = 1; i <= MaxUnits; ++i) CopyUnitRow(i, 0);
        ClearAllAuxSets();
        UnitCount = MaxUnits + 1;
    }
    static void CursorOn(int i) {
        // Puts unit i on the first screen row with the cursor on it and resets the row selection.
        // The dialogs open on this unit: after CursorOn(9) the selection test finds CurrentIndex
        // 9.
        TopRow = i;
        CursorRow = 1;
        SelRowFirst = SelRowLast = 0;
    }
    // Opens the dialog of the menu item; the script sees it shown, and further scripts follow while it stays open.
    template <class D>
    void Run(TMenuItem* item, std::vector<std::function<void(D&)>> scripts) {
        // The scripts must be queued before the click, because the dialog is modal and the session
        // plays them while it is up. With two scripts, the second runs when the dialog is still
        // open after the first, for instance because closing was refused.
        for (auto& s : scripts) session_->AnswerModal<D>(s);
        ASSERT_TRUE(ClickMenu(*item));
        ProcessEvents();
        // A script left over means that the dialog did not open or closed too early, so its checks
        // were not run. The ASSERT above leaves only this function, not the calling test.
        EXPECT_EQ(session_->PendingModalAnswers(), 0);
    }
    template <class D>
    void Run(TMenuItem* item, std::function<void(D&)> script) {
        // Spelling out the vector type selects the overload above; the single script becomes a
        // list of one.
        Run<D>(item, std::vector<std::function<void(D&)>>{std::move(script)});
    }
    int CountNamed(const char* name) const {
        int n = 0;
        // Each comparison yields 0 or 1, so the sum is the number of rows with that name.
        for (int i = 1; i <= MaxUnits; ++i) n += UnitName[i] == name;
        return n;
    }
    std::unique_ptr<Session> session_;
    std::unique_ptr<TEdit_Window> window_;
};

// ---- Unit selection -------------------------------------------------------------------------------------------

struct SelectCase {
    const char* Name;
    // A pointer to member, since the table names a menu item of the window class and is applied to
    // the fixture's window later.
    TMenuItem* TEdit_Window::*Item;
    const char* Key;          // the type the dialog edits
    const char* RawKey;       // a key it normalises to Key
    int Unnamed;              // the index of the unnamed unit
    // Differs from Key for the helical quadrupole, whose dialog accepts both EHELQ and MHELQ; that
    // case shows that the second key is left alone.
    const char* UnnamedKey;
    const char* TempName;
    const char* WrongType;
    const char* ZeroSecond;   // nullptr: a zero length is accepted
    // The wording on opening and the wording after a change of index are kept apart because the
    // matrix dialog uses "User-matrix" for the first and "User matrix" for the second.
    const char* ExistsOpening;
    const char* ExistsChange;
    const char* FreshChange1;
    // Colour of the refusing status lines: clRed in the cavity, matrix and scatterer dialogs,
    // clMaroon in the other four. Accepting lines are clGreen in all of them.
    TColor Bad;
    // Names set 1 of the dialog's own table, which is enough for the dialog to report that data
    // exists for a unit of that name.
    std::function<void(const char*)> AddSet;
};

TEST_F(AuxDataTest, TypedIndicesSelectUnitsWithTheStatusOfEachCase) {
    const SelectCase cases[] = {
        {"cavity", &TEdit_Window::RFCavity, "RFCAV", "rfc", 12, "RFCAV", "RFCav_12", "NOT an \"RFCAV\".",
         "Cannot use as an \"RFCAV\".", "Advanced cavity data exists.", "Advanced cavity data exists.",
         "This is a fresh assignment.", clRed, [](const char* n) { AuxCavitySets[1].Name = n; }},
        {"matrix", &TEdit_Window::Matrices, "MATRX", "mix", 3, "MATRX", "Matrx_3", "NOT a \"MATRX\".", nullptr,
         "User-matrix data exists.", "User matrix data exists.", "This is a new assignment.", clRed,
         [](const char* n) { AuxMatrixSets[1].Name = n; }},
        {"scatterer", &TEdit_Window::Absorbers, "SCATR", "absorb", 4, "SCATR", "Scat_4", "NOT a \"SCATR\".",
         "Cannot use as a \"SCATR\".", "Scattering data exists.", "Scattering data exists.",
         "This is a fresh assignment.", clRed, [](const char* n) { AuxScatterSets[1].Name = n; }},
        {"wiggler", &TEdit_Window::Wiggler, "DWIGG", "wiggler", 7, "DWIGG", "DWIGG_7", "NOT an \"DWIGG\".",
         "Cannot use as a wiggler.", "Auxiliary data exists.", "Auxiliary data exists.",
         "This is a fresh assignment.", clMaroon, [](const char* n) { AuxWigglerSets[1].Name = n; }},
        {"ebend", &TEdit_Window::ElecBend, "EBEND", "eb", 5, "EBEND", "EBend_5", "NOT an \"EBEND\".",
         "Cannot use as an \"EBEND\".", "Additional data exists.", "Additional data exists.",
         "This is a fresh assignment.", clMaroon, [](const char* n) { AuxEBendSets[1].Name = n; }},
        {"helical dipole", &TEdit_Window::HelicalDip, "MHELB", "helb", 1234, "MHELB", "MHELB_1234",
         "NOT an \"MHELB\".", "Cannot use as a helical dipole.", "Auxiliary data exists.", "Auxiliary data exists.",
         "This is a fresh assignment.", clMaroon, [](const char* n) { AuxHelDipoleSets[1].Name = n; }},
        {"helical quad", &TEdit_Window::Helical, "MHELQ", "helq", 12, "EHELQ", "EHELQ_12",
         "NOT an \"EHELQ\" or \"MHELQ\".", "Cannot use as a helical quad.", "Auxiliary data exists.",
         "Auxiliary data exists.", "This is a fresh assignment.", clMaroon,
         [](const char* n) { AuxHelQuadSets[1].Name = n; }},
    };
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The lattice holds one unit for each status: row 1 has a foreign type, row 2 zero length,
        // the Unnamed row no name, row 9 stored data, and row 10 a raw key without data.
        // FreshLattice clears what the previous dialog's case left behind.
        FreshLattice();
        Unit(1, "Q", "QUADR", 0.3);
        Unit(2, "Z1", c.Key, 0);
        Unit(c.Unnamed, "", c.UnnamedKey, 1.0);
        // Replaces the text that Unit() has just stored by the program's own marker for a unit
        // without a name.
        UnitName[c.Unnamed] = BlankName;
        Unit(9, "S1", c.Key, 1.0);
        c.AddSet("S1");
        Unit(10, "F1", c.RawKey, 1.0);
        CursorOn(9);
        session_->ClearMessages();
        // The member pointer is applied to the raw pointer because unique_ptr has no operator->*.
        Run<TAuxUnitDlg>(window_.get()->*c.Item, [&](TAuxUnitDlg& d) {
            // Both status lines must agree in colour, so a refusal cannot show one line in green.
            auto expect = [&](const std::string& first, const std::string& second, TColor colour) {
                EXPECT_EQ(d.Status1()->Caption(), first);
                EXPECT_EQ(d.Status2()->Caption(), second);
                EXPECT_EQ(d.Status1()->Font().Color(), colour);
                EXPECT_EQ(d.Status2()->Font().Color(), colour);
            };
            EXPECT_EQ(d.CurrentIndex, 9);
            EXPECT_EQ(d.IndexField()->Text(), "9");
            expect(c.ExistsOpening, "Data can be edited.", clGreen);
            SaveWindowPng(d, ScreenshotPath(std::string("aux-") + c.Name + ".png"));
            TEdit& index = *d.IndexField();
            TypeText(index, "1");
            expect(c.WrongType, "Enter a new element index.", c.Bad);
            TypeText(index, "2");
            // The matrix dialog accepts a zero length, so unit 2 counts there as a fresh
            // assignment with green lines; the other dialogs refuse it.
            if (c.ZeroSecond) expect("Unit has zero length.", c.ZeroSecond, c.Bad);
            else expect(c.FreshChange1, "Please enter data.", clGreen);
            // The temporary name is built from a stem and the index, so index 1234 in the helical
            // dipole dialog gives "MHELB_1234". It goes into the lattice while the dialog is still
            // open, without a save.
            TypeText(index, std::to_string(c.Unnamed));
            expect("Unit has no name.", std::string("Temporary name given ") + c.TempName, c.Bad);
            EXPECT_EQ(UnitName[c.Unnamed], c.TempName) << "the name is written at once";
            TypeText(index, "10");
            EXPECT_EQ(d.Status1()->Caption(), c.FreshChange1);
            EXPECT_EQ(d.Status1()->Font().Color(), clGreen);
            TypeText(index, "9");
            expect(c.ExistsChange, "Data can be edited.", clGreen);
            // Answers for the two complaints about a bad integer, which are counted and read after
            // the dialog has closed.
            session_->AnswerMessageBoxes({IDOK, IDOK});
            TypeText(index, "x");
            EXPECT_EQ(d.CurrentIndex, 9) << "a bad integer changes nothing";
            const struct {
                const char* text;
                int index;
            } clamps[] = {{"0", 1}, {"-5", 1}, {"9999", 5003}};
            // Indices outside the lattice are moved to the nearer end instead of being refused: 0
            // and -5 give 1, and 9999 gives 5003.
            for (const auto& k : clamps) {
                TypeText(index, k.text);
                EXPECT_EQ(d.CurrentIndex, k.index) << k.text;
            }
            CloseBox(d);
        });
        // The index field by its label.
        const std::string name = c.Name == std::string("cavity") || c.Name == std::string("scatterer") ? "Lattice index no."
                                 : c.Name == std::string("matrix")                                      ? "Lattice index"
                                                                        : "Edit/enter lattice index";
        // The list was cleared just before the dialog opened, so these two are the messages of the
        // whole run. None of the unsuitable units above raised a box; they are reported in the
        // status lines alone.
        ASSERT_EQ(session_->Messages().size(), 2u);
        for (const MessageRecord& m : session_->Messages()) {
            EXPECT_EQ(m.Caption, "PLEASE RE-EDIT");
            EXPECT_EQ(m.Text, "Cannot decipher integer number.\r\nField: " + name);
        }
        // Row 10 was written with the raw key, for example "wiggler", and must now read "DWIGG".
        EXPECT_EQ(UnitType[10], c.Key) << "type keys are normalised";
        EXPECT_EQ(UnitType[c.Unnamed], c.UnnamedKey) << "EHELQ keeps its key";
        EXPECT_EQ(UnitName[c.Unnamed], c.TempName);
    }
}

TEST_F(AuxDataTest, TypeKeysAreNormalisedWhenTheDialogLooksAtThem) {
    const struct {
        const char* name;
        TMenuItem* TEdit_Window::*item;
        std::vector<const char*> raw;
        const char* key;
        bool onlySelected;  // the matrix dialog normalises the unit it selects, the others every unit at opening
    } cases[] = {
        {"cavity", &TEdit_Window::RFCavity, {"rfc", "Cav1", "xgapx", "rfcav"}, "RFCAV", false},
        {"matrix", &TEdit_Window::Matrices, {"matrix", "mix", "Mat"}, "MATRX", true},
        {"scatterer", &TEdit_Window::Absorbers, {"absorb", "scat", "sc"}, "SCATR", false},
        {"wiggler", &TEdit_Window::Wiggler, {"wiggler", "wig"}, "DWIGG", false},
        {"ebend", &TEdit_Window::ElecBend, {"eb", "ebnd"}, "EBEND", false},
        {"helical dipole", &TEdit_Window::HelicalDip, {"helb", "held"}, "MHELB", false},
        {"helical quad", &TEdit_Window::Helical, {"helq", "mhelq"}, "MHELQ", false},
    };
    // The raw keys go into rows 2 onward. The longest list has four entries and ends at row 5, so
    // row 9 stays free for the "ehelq" unit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshLattice();
        Unit(1, "Q", "quadr", 0.3);
        for (std::size_t k = 0; k < c.raw.size(); ++k) Unit(int(k) + 2, "U", c.raw[k], 1.0);
        Unit(9, "E", "ehelq", 1.0);
        // The dialog opens on the quadrupole in row 1, so none of the units with raw keys is
        // selected at that moment. Changes found in them come from the pass at opening or from the
        // indices typed below.
        CursorOn(1);
        Run<TAuxUnitDlg>(window_.get()->*c.item, [&](TAuxUnitDlg& d) {
            // For the matrix dialog row 2 must still hold its raw key after opening. Typing the
            // indices 2, 3 and so on then selects the units one after another, which is what
            // converts them.
            if (c.onlySelected) {
                EXPECT_EQ(UnitType[2], TTypeKey(c.raw[0])) << "not yet selected";
                for (std::size_t k = 0; k < c.raw.size(); ++k) TypeText(*d.IndexField(), std::to_string(k + 2));
            }
            CloseBox(d);
        });
        for (std::size_t k = 0; k < c.raw.size(); ++k) EXPECT_EQ(UnitType[int(k) + 2], c.key) << c.raw[k];
        if (!c.onlySelected) {
            EXPECT_EQ(UnitType[1], "QUADR") << "every key is upper-cased";
        }
        // The two helical quadrupole keys are kept apart: "helq" and "mhelq" become MHELQ, whereas
        // "ehelq" is only upper-cased.
        if (c.key == std::string("MHELQ")) {
            EXPECT_EQ(UnitType[9], "EHELQ");
        }
    }
}

// ---- Saving ---------------------------------------------------------------------------------------------------

TEST_F(AuxDataTest, CavityStepsAndSlicesAreStoredInOneSetOfTheSeries) {
    // Two units of the same name form a series and share one auxiliary set, found by name and not
    // by row.
    Unit(3, "C1", "RFCAV", 0.6);
    Unit(5, "C1", "RFCAV", 0.6);
    CursorOn(3);
    Run<TAuxCavDlg>(window_->RFCavity, [&](TAuxCavDlg& d) {
        EXPECT_EQ(d.Status1()->Caption(), "Showing default data.");
        EXPECT_EQ(d.Status2()->Caption(), "New data can be entered.");
        // The slice count is at least 1 and at most the step count, and the steps are raised to a
        // multiple of the slices. So 12 steps in 5 slices become 15, 12 in 20 become 12 slices,
        // and 12 in 0 become 1 slice. Large step counts are also limited: 500 with 7 slices is
        // stored as 182, which is 26 times 7.
        const struct {
            const char *steps, *slices;
            int storedSteps, storedSlices;
        } cases[] = {{"500", "7", 182, 7}, {"12", "5", 15, 5}, {"12", "0", 12, 1}, {"12", "20", 12, 12}, {"12", "1", 12, 1}};
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.steps) + "/" + c.slices);
            TypeText(*d.Edit14, c.steps);
            TypeText(*d.Edit15, c.slices);
            Click(*d.SaveBtn);
            // The set number stays 1 through all the cases: a repeated save overwrites the unit's
            // own set and does not take another.
            const int s = CavitySetOfUnit(3);
            ASSERT_EQ(s, 1);
            EXPECT_EQ(AuxCavitySets[s].Steps, c.storedSteps);
            EXPECT_EQ(AuxCavitySets[s].Slices, c.storedSlices);
            // The field must show the corrected count, not the one typed, so that screen and table
            // agree after a save.
            EXPECT_EQ(d.Edit15->Text(), std::to_string(c.storedSlices));
            EXPECT_EQ(d.Status1()->Caption(), "Advanced cavity data saved.");
        }
        EXPECT_EQ(AuxCavitySets[1].TotalLength, 0.6);
        // Unit 5 has no set of its own, yet its name leads to the set saved from unit 3. The 12
        // steps are those of the last case above.
        TypeText(*d.Edit1, "5");
        EXPECT_EQ(d.Status1()->Caption(), "Advanced cavity data exists.");
        EXPECT_EQ(d.Edit14->Text(), "12");
        EXPECT_EQ(FreeCavitySet(), 2) << "one set serves the series";
        CloseBox(d);
    });
}

TEST_F(AuxDataTest, FinishedAsksUntilASaveAndNoKeepsTheDialogOpen) {
    Unit(3, "C1", "RFCAV", 0.6);
    CursorOn(3);
    // IDNO answers the question raised by the first script's click. The dialog stays open, and
    // that is what gives the second script its turn.
    session_->AnswerMessageBox(IDNO);
    Run<TAuxCavDlg>(window_->RFCavity, {[&](TAuxCavDlg& d) { Click(*d.OKBtn); },
                                        [&](TAuxCavDlg& d) {
                                            TypeText(*d.HarmonicEdits[0], "2.0");
                                            Click(*d.SaveBtn);
                                            Click(*d.OKBtn);
                                        }});
    ASSERT_EQ(session_->Messages().size(), 1u) << "no question after the save";
    EXPECT_EQ(session_->Messages()[0].Caption, "LAST DATA HAS NOT BEEN SAVED");
    EXPECT_EQ(session_->Messages()[0].Text, "Are you sure you want to quit?");
    // The table of harmonics counts from 1 and the edit fields from 0, so the first field belongs
    // to Harmonics[1].
    EXPECT_EQ(AuxCavitySets[CavitySetOfUnit(3)].Harmonics[1], 2.0);
}

TEST_F(AuxDataTest, RfqStepsAndSlicesAreStoredOnlyByOk) {
    // The corrections match those of the cavity dialog: 4 steps with 10 slices cut the slices to
    // 4, and -3 steps with 0 slices raise both to 1. The values go into the single record
    // AuxRFQData, so no unit has to be looked up.
    const struct {
        const char *steps, *slices;
        int storedSteps, storedSlices;
    } cases[] = {{"12", "5", 15, 5}, {"999", "7", 182, 7}, {"4", "10", 4, 4}, {"-3", "0", 1, 1}};
    // The dialog opens once for each case, but one picture is enough.
    bool shot = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.steps) + "/" + c.slices);
        session_->AnswerMessageBox(IDOK);  // no RFQ cell in the lattice
        Run<TAuxRFQDlg>(window_->RFQCell, [&](TAuxRFQDlg& d) {
            if (!shot) SaveWindowPng(d, ScreenshotPath("aux-rfq.png"));
            shot = true;
            TypeText(*d.Edit14, c.steps);
            TypeText(*d.Edit15, c.slices);
            Click(*d.OKBtn);
        });
        EXPECT_EQ(AuxRFQData.Steps, c.storedSteps);
        EXPECT_EQ(AuxRFQData.Slices, c.storedSlices);
    }
    // Empties the list so that the first entry read below comes from this run. The refused OK
    // heads it, ahead of anything reported once the dialog is gone.
    session_->ClearMessages();
    session_->AnswerMessageBoxes({IDOK, IDOK});
    Run<TAuxRFQDlg>(window_->RFQCell, {[&](TAuxRFQDlg& d) {
                                           // The dialog reloads the stored record on opening; 1 is
                                           // what the last case of the loop left there.
                                           EXPECT_EQ(d.Edit14->Text(), "1");
                                           TypeText(*d.Edit14, "abc");
                                           Click(*d.OKBtn);
                                       },
                                       [&](TAuxRFQDlg& d) {
                                           // A valid number this time, so that Cancel alone is the
                                           // reason why 30 is not stored.
                                           TypeText(*d.Edit14, "30");
                                           Click(*d.CancelBtn);
                                       }});
    EXPECT_EQ(session_->MessageTexts()[0], "Cannot decipher parameter value.\r\nField: No. of integration steps");
    EXPECT_EQ(AuxRFQData.Steps, 1) << "neither the refused OK nor Cancel stores";
}

TEST_F(AuxDataTest, ScattererSavesStepsConstantsAndVacuumZeros) {
    Unit(4, "S1", "SCATR", 0.01);
    CursorOn(4);
    Run<TAuxScatDlg>(window_->Absorbers, [&](TAuxScatDlg& d) {
        d.RadioGroup1->SetItemIndex(0);  // Lead
        // The steps are raised to a multiple of the slices here too, 7 in 3 giving 9, and 0
        // becomes 1. Unlike the cavity and RFQ dialogs, this one keeps 999.
        const struct {
            const char *steps, *slices;
            int storedSteps, storedSlices;
        } cases[] = {{"7", "3", 9, 3}, {"0", "1", 1, 1}, {"999", "1", 999, 1}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.steps);
            TypeText(*d.Edit14, c.steps);
            TypeText(*d.Edit15, c.slices);
            Click(*d.SaveBtn);
            const TScatterSet& s = AuxScatterSets[ScatterSetOfUnit(4)];
            EXPECT_EQ(s.Steps, c.storedSteps);
            EXPECT_EQ(s.Slices, c.storedSlices);
            EXPECT_EQ(s.Material, "Lead");
            // The density was not typed: choosing the material filled the field, and the save took
            // it from there.
            EXPECT_EQ(s.Density, 11.343);
        }
        session_->AnswerMessageBox(IDOK);
        // A negative constant refuses the whole save, so the density of the last good save must
        // still be in the table.
        TypeText(*d.Edit5, "-1");
        Click(*d.SaveBtn);
        EXPECT_EQ(session_->MessageTexts().back(), "Parameter cannot be negative.");
        EXPECT_EQ(d.ActiveControl(), d.Edit5) << "the field is refocused";
        EXPECT_EQ(AuxScatterSets[1].Density, 11.343) << "nothing stored";
        // For vacuum the stored constants must be zero whatever the fields hold. The 5 and 7 typed
        // after the choice make sure that the zeros come from the save and not from fields that
        // were already empty.
        d.RadioGroup1->SetItemIndex(VacuumItem);
        TypeText(*d.Edit5, "5");
        TypeText(*d.Edit6, "7");
        TypeText(*d.Edit14, "1");
        Click(*d.SaveBtn);
        const TScatterSet& s = AuxScatterSets[1];
        EXPECT_EQ(s.Material, "Vacuum");
        EXPECT_EQ(s.Density, 0);
        EXPECT_EQ(s.RadiationLength, 0);
        EXPECT_EQ(s.NuclearCollisionLength, 0);
        EXPECT_EQ(s.NuclearInelasticLength, 0);
        EXPECT_EQ(s.Shape, "F");
        CloseBox(d);
    });
}

TEST_F(AuxDataTest, HelicalSlicesAtLeastOneAndANewRecordTakesTheUnitLength) {
    Unit(3, "H1", "MHELB", 0.5);
    CursorOn(3);
    Run<THelicalBDlg>(window_->HelicalDip, [&](THelicalBDlg& d) {
        // The helical dipole starts with a period of 1.0 although its unit is 0.5 long. The
        // helical quadrupole further down starts with the unit's length instead.
        EXPECT_EQ(d.Edit2->Text(), "1.0");
        const struct {
            const char* slices;
            int stored;
        } cases[] = {{"4", 4}, {"0", 1}, {"-3", 1}};
        for (const auto& c : cases) {
            TypeText(*d.Edit3, c.slices);
            Click(*d.SaveBtn);
            EXPECT_EQ(AuxHelDipoleSets[1].Slices, c.stored) << c.slices;
            // The total length has no part in what is typed here; it comes from the 0.5 of the
            // unit.
            EXPECT_EQ(AuxHelDipoleSets[1].TotalLength, 0.5) << "kept from the first save";
        }
        EXPECT_EQ(d.Edit3->Text(), "1");
        // The second button stands for the negative sense, which is stored as -1.
        Click(*d.RadioGroup1->Buttons(1));
        // Number fields take an arithmetic expression: 2*0.75 must arrive in the table as 1.5.
        TypeText(*d.Edit2, "2*0.75");
        Click(*d.SaveBtn);
        EXPECT_EQ(AuxHelDipoleSets[1].Value, 1.5);
        EXPECT_EQ(AuxHelDipoleSets[1].Sense, -1);
        EXPECT_EQ(AuxHelDipoleSets[1].TypeKey, "MHELB");
        Click(*d.Button1);
    });
    Unit(6, "HQ", "MHELQ", 0.8);
    CursorOn(6);
    Run<THelicalQDlg>(window_->Helical, [&](THelicalQDlg& d) {
        EXPECT_EQ(d.Edit2->Text(), "0.8") << "the unit's length is the default period";
        CloseBox(d);
    });
}

TEST_F(AuxDataTest, EBendCurvatureIsSharedByTheSeries) {
    Unit(3, "E1", "EBEND", 1.0);
    Unit(8, "E1", "EBEND", 1.0);
    // The set is placed in the table by hand under the series name, so opening on unit 8 must find
    // it although no dialog has saved it.
    AuxEBendSets[1].Name = "E1";
    AuxEBendSets[1].TransverseCurvature = 0.5;
    CursorOn(8);
    Run<TElecBendDlg>(window_->ElecBend, [&](TElecBendDlg& d) {
        EXPECT_EQ(d.Edit2->Text(), "0.5");
        TypeText(*d.Edit2, "-0.25");
        Click(*d.SaveBtn);
        EXPECT_EQ(d.Status1()->Caption(), "Auxiliary data saved.");
        // Moves to the other unit of the series, which must show the value just saved from unit 8.
        // The move also counts as a fresh start, so leaving without another save brings up the
        // question answered with IDYES.
        TypeText(*d.Edit1, "3");
        EXPECT_EQ(d.Edit2->Text(), "-0.25");
        session_->AnswerMessageBox(IDYES);
        Click(*d.Button1);  // the change of index asks again
    });
    EXPECT_EQ(AuxEBendSets[1].TransverseCurvature, -0.25);
    // Set 2 is still free, so the save from unit 8 changed the existing set and did not add one.
    EXPECT_EQ(FreeEBendSet(), 2);
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"LAST DATA HAS NOT BEEN SAVED"});
}

// ---- Full tables ----------------------------------------------------------------------------------------------

struct FullCase {
    const char* Name;
    TMenuItem* TEdit_Window::*Item;
    const char* Key;
    std::function<void(int, const char*)> NameSet;  // names set k of the table
    // Looks up the set that belongs to a unit and gives -1 when there is none, which is how the
    // test sees that nothing was stored.
    std::function<int(int)> SetOfUnit;
    // The limit is reported from two places with their own wording: DialogText when a save inside
    // the open dialog finds no free set, LauncherText when the menu item refuses to open the
    // dialog. Both are compared character by character.
    const char* DialogText;
    const char* LauncherText;
};

TEST_F(AuxDataTest, AFullTableStopsWithItsLimitAndStoresNothing) {
    const FullCase cases[] = {
        {"cavity", &TEdit_Window::RFCavity, "RFCAV", [](int k, const char* n) { AuxCavitySets[k].Name = n; },
         CavitySetOfUnit, "Auxiliary rf cavity memory is full. Max. number of data sets =  25\r\nDefault data will be used.",
         "Auxiliary RF cavity memory is full. Max. number of data sets =  25\r\nAdditional cavities will be given "
         "default data."},
        {"matrix", &TEdit_Window::Matrices, "MATRX", [](int k, const char* n) { AuxMatrixSets[k].Name = n; },
         MatrixSetOfUnit, "Auxiliary matrix memory is full. Max. number of data sets =  25",
         "Auxiliary matrix memory is full. Max. number of data sets =  25"},
        {"scatterer", &TEdit_Window::Absorbers, "SCATR", [](int k, const char* n) { AuxScatterSets[k].Name = n; },
         ScatterSetOfUnit, "Auxiliary scatterer memory is full. Max. number of data sets =  25\r\nDefault data will be used.",
         "Auxiliary scatterer memory is full. Max. number of data sets =  25"},
        {"wiggler", &TEdit_Window::Wiggler, "DWIGG", [](int k, const char* n) { AuxWigglerSets[k].Name = n; },
         WigglerSetOfUnit, "Auxiliary memory for wigglers/undulators is full.Max. number of data sets =  25\r\nResetting default data.",
         "Auxiliary memory for wiggler/undulators is full. Max. number of data sets =  25\r\nAdditional units will "
         "be given default parameters."},
        {"ebend", &TEdit_Window::ElecBend, "EBEND", [](int k, const char* n) { AuxEBendSets[k].Name = n; },
         EBendSetOfUnit, "Auxiliary memory for electrostatic bends is full. Max. number of data sets =  25\r\nDefault data will be "
         "used.",
         "Auxiliary memory for torroidal electrodes is full. Max. number of data sets =  25\r\nAdditional bends "
         "will be given default cyclindrical electrodes."},
        {"helical dipole", &TEdit_Window::HelicalDip, "MHELB",
         [](int k, const char* n) { AuxHelDipoleSets[k].Name = n; }, HelDipoleSetOfUnit,
         "Auxiliary memory for helical dipoles is full. Max. number of data sets =  25\r\nDefault data will be "
         "used.",
         "Auxiliary memory for helical magnetic dipoles is full. Max. number of data sets =  25\r\nAdditional "
         "units will be given default parameters."},
        {"helical quad", &TEdit_Window::Helical, "EHELQ", [](int k, const char* n) { AuxHelQuadSets[k].Name = n; },
         HelQuadSetOfUnit, "Auxiliary memory for helical quads is full. Max. number of data sets =  25\r\nDefault data will be used.",
         "Auxiliary memory for helical quadrupoles is full. Max. number of data sets =  25\r\nAdditional units "
         "will be given default parameters."},
    };
    for (const FullCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshLattice();
        Unit(3, "U1", c.Key, 0.5);
        CursorOn(3);
        // Names for sets 1 to 25, unlike "U1", so none of them can be taken for the unit's own
        // set. The vector keeps the strings alive while NameSet receives plain character pointers.
        const std::vector<std::string> names = [] {
            std::vector<std::string> v;
            for (int k = 1; k <= AuxSetCount; ++k) v.push_back("X" + std::to_string(k));
            return v;
        }();
        // Leaves the last set free, because with a full table the dialog would not open and the
        // save path could not be reached.
        for (int k = 1; k < AuxSetCount; ++k) c.NameSet(k, names[std::size_t(k - 1)].c_str());
        session_->ClearMessages();
        session_->AnswerMessageBox(IDOK);
        // The script takes a plain TForm, so it can serve the seven dialog classes; the save
        // button is found by its caption.
        session_->AnswerModal([&](TForm& d) {
            c.NameSet(AuxSetCount, "X25");  // the last free set is taken while the dialog is open
            Click(*FindButton(d, "Save this data"));
            EXPECT_EQ(c.SetOfUnit(3), -1) << "nothing stored";
            CloseBox(d);
        });
        ASSERT_TRUE(ClickMenu(*(window_.get()->*c.Item)));
        ProcessEvents();
        // Only the first message is examined, so the test allows for others raised while the
        // dialog closes.
        ASSERT_GE(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, "STOP");
        EXPECT_EQ(session_->Messages()[0].Text, c.DialogText);
        EXPECT_EQ(c.SetOfUnit(3), -1);

        // With the table full the launcher refuses before the dialog opens (the sets of defaults were purged).
        for (int k = 1; k <= AuxSetCount; ++k) c.NameSet(k, names[std::size_t(k - 1)].c_str());
        session_->ClearMessages();
        session_->AnswerMessageBox(IDOK);
        // No modal script is queued this time, since the launcher is expected to stop with its
        // message and open nothing.
        ASSERT_TRUE(ClickMenu(*(window_.get()->*c.Item)));
        ProcessEvents();
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, "STOP");
        EXPECT_EQ(session_->Messages()[0].Text, c.LauncherText);
        // The mask keeps the icon bits of the message box flags and drops the button and
        // default-button bits.
        EXPECT_EQ(session_->Messages()[0].Flags & 0xF0, unsigned(MB_ICONERROR));
    }
}

// ---- Numbers --------------------------------------------------------------------------------------------------

TEST_F(AuxDataTest, CavityHarmonicsAreScaledToAMeanFieldOfOne) {
    const double length = 0.6;
    Unit(3, "C1", "RFCAV", length);
    CursorOn(3);
    Run<TAuxCavDlg>(window_->RFCavity, [&](TAuxCavDlg& d) {
        Click(*d.DefaultBtn);
        const TCavitySet& set = AuxCavitySets[CavitySetOfUnit(3)];
        // The mean of cos(n pi z / L) from -L/2 to L/2 is 2/(n pi) with signs alternating over n =
        // 1, 3, 5, so the mean field is (2/pi)(A1 - A3/3 + A5/5 - ...). For the defaults the
        // bracket is 1.8 - 0.3233 + 0.046 = 1.5227. Multiplying the amplitudes by (pi/2)/1.5227,
        // about 1.0316, makes the mean 1, so A1 goes from 1.8 to about 1.857.
        const double s = 1.8 - 0.97 / 3 + 0.23 / 5;
        for (int k = 1; k <= 12; ++k)
            ExpectClose(set.NormHarmonics[k], set.Harmonics[k] * (std::numbers::pi / 2) / s, 1e-14, 1e-15,
                        "one scaling of doubles");
        EXPECT_EQ(set.Harmonics[1], 1.8);
        // The profile sum Nn cos(n pi s / L) over the cavity, by Simpson's rule, integrates to the length.
        const int steps = 2000;
        // Table index k stands for the odd harmonic 2k - 1, so k = 1, 2, 3 are the harmonics 1, 3
        // and 5.
        auto field = [&](double z) {
            double e = 0;
            for (int k = 1; k <= 12; ++k) e += set.NormHarmonics[k] * std::cos((2 * k - 1) * std::numbers::pi * z / length);
            return e;
        };
        // Simpson's rule weights the two ends with 1 and the inner points alternately with 4 and
        // 2, which needs an even number of steps. A mean field of 1 gives an integral equal to the
        // length, here 0.6, and this confirms the scaling independently of the formula above.
        const double h = length / steps;
        double sum = field(-length / 2) + field(length / 2);
        for (int i = 1; i < steps; ++i) sum += (i % 2 ? 4 : 2) * field(-length / 2 + i * h);
        ExpectClose(sum * h / 3, length, 1e-10, 0, "Simpson's rule on a smooth profile with 2000 steps");

        // A copy is needed, because set is a reference to the table entry and would follow the
        // next save.
        const Table<double, 1, 12> before = set.NormHarmonics;
        // Amplitudes 1, 3, 0 give 1 - 3/3 + 0 = 0, and the higher ones are zero by default. A
        // field with zero mean cannot be scaled to 1, so the save warns and leaves the scaled
        // values alone.
        TypeText(*d.HarmonicEdits[0], "1");
        TypeText(*d.HarmonicEdits[1], "3");
        TypeText(*d.HarmonicEdits[2], "0");
        session_->AnswerMessageBox(IDOK);
        Click(*d.SaveBtn);
        EXPECT_EQ(session_->MessageCaptions().back(), "PLEASE EDIT AMPLITUDES");
        EXPECT_EQ(set.Harmonics[2], 3) << "the entered values are stored";
        for (int k = 1; k <= 12; ++k) EXPECT_EQ(set.NormHarmonics[k], before[k]) << "the scaled copy stays";
        CloseBox(d);
    });
}

// The determinant of a 4x4 matrix by cofactor expansion along the first row.
double Det4(const double m[4][4]) {
    // The minor of the first row for column skip: c collects the three other columns in ascending
    // order, and rows 1 to 3 are expanded over them. The ascending order is what makes the
    // alternating signs of the final sum valid.
    auto det3 = [&](int skip) {
        int c[3], n = 0;
        for (int j = 0; j < 4; ++j)
            if (j != skip) c[n++] = j;
        return m[1][c[0]] * (m[2][c[1]] * m[3][c[2]] - m[2][c[2]] * m[3][c[1]]) -
               m[1][c[1]] * (m[2][c[0]] * m[3][c[2]] - m[2][c[2]] * m[3][c[0]]) +
               m[1][c[2]] * (m[2][c[0]] * m[3][c[1]] - m[2][c[1]] * m[3][c[0]]);
    };
    return m[0][0] * det3(0) - m[0][1] * det3(1) + m[0][2] * det3(2) - m[0][3] * det3(3);
}

TEST_F(AuxDataTest, MatrixWarningsFollowCouplingAndPhaseSpace) {
    Unit(3, "M1", "MATRX", 1.0);
    CursorOn(3);
    const struct {
        const char* name;
        // Place p is 6 * row + column in the 6x6 matrix, counted from 0: place 24 is row 4, column
        // 0, that is R51; place 5 is R16; places 1 and 15 are R12 and R34.
        std::vector<std::pair<int, const char*>> entries;  // 0-based place row by row, text
        bool coupling, phaseSpace;
    } cases[] = {
        {"drift", {{1, "2.0"}, {15, "2.0"}}, false, false},
        {"R11 x 1.0001", {{0, "1.0001"}}, false, true},
        {"R51", {{24, "0.1"}}, true, false},
        {"R16", {{5, "0.3"}}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the upper left 4x4 block enters the determinant, so R51 and R16 leave it at 1.
        // Changing R11 to 1.0001 moves it by 1e-4, far above the threshold of 1e-8.
        double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        for (const auto& [p, text] : c.entries)
            if (p / 6 < 4 && p % 6 < 4) m[p / 6][p % 6] = std::stod(text);
        EXPECT_EQ(std::fabs(Det4(m) - 1) > 1e-8, c.phaseSpace) << "the case itself";
        session_->ClearMessages();
        // Queues one answer for each warning the case should raise.
        for (int n = int(c.coupling) + int(c.phaseSpace); n > 0; --n) session_->AnswerMessageBox(IDOK);
        Run<TAuxMatrDlg>(window_->Matrices, [&](TAuxMatrDlg& d) {
            // Places 0, 7, 14 up to 35 are the diagonal. The fields are first set to the unit
            // matrix because the dialog opens with the matrix saved by the previous case.
            for (int k = 0; k < 36; ++k) d.MatrixEdits[k]->SetText(k % 7 == 0 ? "1.0" : "0.0");
            for (const auto& [p, text] : c.entries) TypeText(*d.MatrixEdits[p], text);
            Click(*d.SaveBtn);
            // The warnings inform but do not refuse: the matrix is saved in either case.
            EXPECT_EQ(d.Status1()->Caption(), "Matrix data saved.");
            CloseBox(d);
        });
        // The messages are searched by their opening words, so the order of the two warnings does
        // not matter.
        bool coupling = false, phase = false;
        for (const MessageRecord& r : session_->Messages()) {
            EXPECT_EQ(r.Caption, "WARNING");
            coupling = coupling || r.Text.starts_with("This matrix has some non-zero terms");
            phase = phase || r.Text.starts_with("This matrix will not conserve phase space");
        }
        EXPECT_EQ(coupling, c.coupling);
        EXPECT_EQ(phase, c.phaseSpace);
        EXPECT_EQ(AuxMatrixSets[1].Matrix[1], m[0][0]);
    }
}

TEST_F(AuxDataTest, MatrixAngleAndMomentumBounds) {
    Unit(3, "M1", "MATRX", 1.0);
    // A second unit of the same name but another type, with a scatterer set of its own. Saving the
    // matrix must convert it, since units of one name share one type.
    Unit(5, "M1", "SCATR", 1.0);
    AuxScatterSets[1].Name = "M1";
    CursorOn(3);
    // The ends of the ranges are themselves allowed: 0 and 2 pi for the horizontal angle, pi for
    // the roll and -1 for the momentum gain. The refused values lie just outside.
    const struct {
        int field;  // 3 horizontal angle, 4 roll, 5 elevation, 6 momentum gain
        const char* text;
        const char* caption;  // nullptr: accepted
        const char* message;
    } cases[] = {
        {3, "0", nullptr, nullptr},
        {3, "6.283185307179586", nullptr, nullptr},
        {3, "3.141592653589793", nullptr, nullptr},
        {3, "-0.1", "PLEASE RE-EDIT HORIZONTAL ANGLE", "Angle should be in range 0 to 2*Pi."},
        {4, "3.141592653589793", nullptr, nullptr},
        {4, "3.2", "PLEASE RE-EDIT TILT", "Angle/phase should be in range -Pi to +Pi."},
        {5, "1.6", "PLEASE RE-EDIT ELEVATION", "Angle should be in range -Pi/2 to +Pi/2."},
        {6, "-1", nullptr, nullptr},
        {6, "-1.01", "PLEASE RE-EDIT", "Fractional momentum loss cannot exceed -1"},
        {0, "1e", "PLEASE RE-EDIT", "Cannot decipher parameter value.\r\nField: C.O. shift in x [m]"},
    };
    Run<TAuxMatrDlg>(window_->Matrices, [&](TAuxMatrDlg& d) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            // Starts each case from a good save with a horizontal angle of 1.0. That value is the
            // marker: if it is still in the table after a refused save, nothing of the bad input
            // was stored.
            for (TEdit* e : d.ShiftEdits) e->SetText("0.0");
            d.ShiftEdits[3]->SetText("1.0");
            Click(*d.SaveBtn);
            ASSERT_EQ(AuxMatrixSets[1].ShiftAngleX, 1.0);
            session_->ClearMessages();
            if (c.caption) session_->AnswerMessageBox(IDOK);
            TypeText(*d.ShiftEdits[c.field], c.text);
            Click(*d.SaveBtn);
            if (!c.caption) {
                EXPECT_TRUE(session_->Messages().empty());
                continue;
            }
            ASSERT_EQ(session_->Messages().size(), 1u);
            EXPECT_EQ(session_->Messages()[0].Caption, c.caption);
            EXPECT_EQ(session_->Messages()[0].Text, c.message);
            // The refusal must put the focus on the offending field, not on the first one.
            EXPECT_EQ(d.ActiveControl(), d.ShiftEdits[c.field]);
            EXPECT_EQ(AuxMatrixSets[1].ShiftAngleX, 1.0) << "nothing stored";
        }
        CloseBox(d);
    });
    EXPECT_EQ(UnitType[5], "MATRX") << "the series takes the type";
    EXPECT_EQ(ScatterSetOfUnit(5), -1) << "and loses its scatterer set";
}

TEST_F(AuxDataTest, ScattererMaterialsDefaultsStoredConstantsAndDeletion) {
    Unit(3, "SC", "SCATR", 0.01);
    Unit(5, "SC", "SCATR", 0.01);
    Unit(7, "SC", "SCATR", 0.01);
    Unit(9, "SA", "SCATR", 0.02);
    Unit(11, "SB", "SCATR", 0.02);
    // The set of "SC" lies between the other two, so deleting it must close a gap and not just
    // shorten the list.
    AuxScatterSets[1].Name = "SA";
    AuxScatterSets[1].Material = "Lead";
    AuxScatterSets[1].Density = 5.5;  // edited by hand
    AuxScatterSets[1].Steps = 4;
    AuxScatterSets[2].Name = "SC";
    AuxScatterSets[3].Name = "SB";
    AuxScatterSets[3].Material = "Copper";
    CursorOn(11);
    Run<TAuxScatDlg>(window_->Absorbers, [&](TAuxScatDlg& d) {
        d.RadioGroup1->SetItemIndex(0);
        // The energy buttons choose which constants are filled in: for lead the GeV choice gives
        // 193.7 in Edit9 and the MeV choice gives 0.0 there, as the next steps show.
        Click(*d.GeVBtn);
        EXPECT_EQ(d.Edit5->Text(), "11.343");
        EXPECT_EQ(d.Edit6->Text(), "6.37");
        EXPECT_EQ(d.Edit8->Text(), "116.2");
        EXPECT_EQ(d.Edit9->Text(), "193.7");
        Click(*d.MeVBtn);
        EXPECT_EQ(d.Edit9->Text(), "0.0");
        Click(*d.SaveBtn);  // SB becomes Lead

        // Unit 9 has a set whose density was changed by hand. Loading it selects Lead in the radio
        // group, and that selection must not bring lead's own 11.343 back over the stored 5.5.
        TypeText(*d.Edit1, "9");
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), 0);
        EXPECT_EQ(d.Edit5->Text(), "5.5") << "the stored density, not Lead's default";
        TypeText(*d.Edit14, "8");
        Click(*d.SaveBtn);
        EXPECT_EQ(AuxScatterSets[1].Density, 5.5) << "a save of the steps keeps the constants";
        EXPECT_EQ(AuxScatterSets[1].Steps, 8);

        // Unit 5 is one of three units named "SC". The deletion goes by name, so units 3 and 7
        // must turn into drifts along with it.
        TypeText(*d.Edit1, "5");
        Click(*d.DeleteBtn);
        EXPECT_EQ(d.Status1()->Caption(), "Deleted. Unit set to \"DRIFT\"");
        EXPECT_EQ(d.Status2()->Caption(), "Change unit?");
        EXPECT_FALSE(d.SaveBtn->Enabled());
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), VacuumItem);
        CloseBox(d);
    });
    for (int i : {3, 5, 7}) EXPECT_EQ(UnitType[i], "DRIFT") << i;
    // "SB" was set 3 and is now set 2, so the atomic constants checked below are read from there.
    // They are those of lead, which the first save in the dialog gave it.
    EXPECT_EQ(AuxScatterSets[2].Name, "SB") << "the later set moves up";
    EXPECT_EQ(FreeScatterSet(), 3);
    // The launcher completes the material constants.
    EXPECT_EQ(AuxScatterSets[2].AtomicNumber, 82);
    EXPECT_EQ(AuxScatterSets[2].AtomicMass, 207.19);
    // The exponent is the rounded 0.666667, not 2/3, and the tolerance of 1e-14 would show the
    // difference. The slope comes to about 385.
    ExpectClose(AuxScatterSets[2].NuclearSlope, 11 * std::pow(207.19, 0.666667), 1e-14, 0, "exp-log against pow");
}

TEST_F(AuxDataTest, WigglerHarmonicsFieldSignAndReset) {
    Unit(3, "DW", "DWIGG", 0.1);
    // Set after Unit(), which copies the template over the whole row. Unit 5 gets a zero half gap
    // on purpose, for the refused calculation below.
    HalfGap[3] = 0.02;
    Unit(5, "DX", "DWIGG", 0.1);
    HalfGap[5] = 0;
    CursorOn(3);
    Run<TWigglerBDlg>(window_->Wiggler, [&](TWigglerBDlg& d) {
        TypeText(*d.Edit2, "0.25");
        TypeText(*d.Edit10, "1.5");
        Click(*d.CalcAmpBtn);
        // Recomputes the model for n = 1, 3, 5 up to 11: sin(n pi f) / sinh(2 pi n g / L) with f =
        // 0.25, half gap g = 0.02 and length L = 0.1. For n = 1 this is 0.7071 / 1.6145, about
        // 0.438. The harmonics are then scaled so that the sum of b/n equals the peak field of
        // 1.5.
        double raw[6], norm = 0;
        for (int k = 0; k < 6; ++k) {
            const int n = 2 * k + 1;
            raw[k] = std::sin(n * std::numbers::pi * 0.25) / std::sinh(2 * std::numbers::pi * n * 0.02 / 0.1);
            norm += raw[k] / n;
        }
        double sum = 0;
        for (int k = 0; k < 6; ++k) {
            const double b = std::stod(d.HarmonicEdits[k]->Text());
            ExpectClose(b, raw[k] * 1.5 / norm, 0, 1e-8, "eight decimals shown");
            sum += b / (2 * k + 1);
        }
        // Each shown value may be off by half a unit in the eighth decimal. Weighted with 1/n, the
        // six errors stay near 1e-8, well inside the tolerance.
        ExpectClose(sum, 1.5, 0, 1e-7, "six rounded harmonics");
        TypeText(*d.Edit10, "-2");
        // The field is stored as a magnitude, so -2 becomes 2.
        Click(*d.SaveBtn);
        EXPECT_EQ(AuxWigglerSets[1].MaxField, 2);
        EXPECT_EQ(AuxWigglerSets[1].TotalLength, 0.1);
        const double first = AuxWigglerSets[1].Harmonics[1];
        TypeText(*d.HarmonicEdits[0], "2.5");
        Click(*d.SaveBtn);
        // Reset swaps between the last two saved states: the first click brings back the harmonics
        // from before the last save, the second returns to 2.5.
        Click(*d.ResetBtn);
        // The stored double goes through the text conversion first, because the field holds only
        // the digits that are shown.
        EXPECT_EQ(std::stod(d.HarmonicEdits[0]->Text()), std::stod(FloatToStr(first)));
        Click(*d.ResetBtn);
        EXPECT_EQ(d.HarmonicEdits[0]->Text(), "2.5");

        TypeText(*d.Edit1, "5");  // no half gap
        const std::string before = d.HarmonicEdits[0]->Text();
        session_->AnswerMessageBox(IDOK);
        // The model divides by a sinh of the half gap, which is zero for unit 5, so the
        // calculation is refused and the fields keep their contents.
        Click(*d.CalcAmpBtn);
        ASSERT_FALSE(session_->Messages().empty());
        EXPECT_EQ(session_->Messages().back().Caption, "CANNOT CALCULATE WIGGLER MODEL");
        EXPECT_EQ(session_->Messages().back().Text, "Half-gap not specified in main lattice data base. Please edit.");
        EXPECT_EQ(d.HarmonicEdits[0]->Text(), before);
        session_->AnswerMessageBox(IDOK);
        // A value of 1.2 in this field is refused at the save, and unit 5 is left without a set.
        TypeText(*d.Edit2, "1.2");
        Click(*d.SaveBtn);
        ASSERT_EQ(session_->Messages().size(), 2u);
        EXPECT_EQ(session_->Messages().back().Caption, "RE-EDIT");
        EXPECT_EQ(WigglerSetOfUnit(5), -1);
        CloseBox(d);
    });
    EXPECT_EQ(AuxWigglerSets[1].Harmonics[1], 2.5) << "the set of the first unit only";
}

// ---- Text blocks ----------------------------------------------------------------------------------------------

TEST_F(AuxDataTest, ClipboardBlocksHoldTheLinesAsShown) {
    Unit(3, "C1", "RFCAV", 0.6);
    Unit(4, "M1", "MATRX", 0.6);
    Unit(5, "S1", "SCATR", 0.6);
    // The first line of a block is the time of copying. It changes from run to run, so only its
    // form is checked and the rest is compared line by line.
    const std::regex stamp("[0-9]{2}:[0-9]{2}:[0-9]{2}");
    CursorOn(3);
    Run<TAuxCavDlg>(window_->RFCavity, [&](TAuxCavDlg& d) {
        Click(*d.Button2);
        const std::vector<std::string> lines = SplitLines(Clipboard()->AsText());
        // The 17 lines are the stamp, the title, twelve amplitudes, the steps, the slices and an
        // empty closing line.
        ASSERT_EQ(lines.size(), 17u);
        EXPECT_TRUE(std::regex_match(lines[0], stamp)) << lines[0];
        const std::vector<std::string> rest(lines.begin() + 1, lines.end());
        EXPECT_EQ(rest, (std::vector<std::string>{"AUXILIARY CAVITY DATA: INPUT- can be reloaded, do not re-format",
                                                  "A1  =1.8", "A3  =0.97", "A5  =0.23", "A7  =0", "A9  =0", "A11=0",
                                                  "A13=0", "A15=0", "A17=0", "A19=0", "A21=0", "A23=0",
                                                  "Integration steps =12", "Subdivision of cavity =1", ""}));
        CloseBox(d);
    });
    CursorOn(4);
    Run<TAuxMatrDlg>(window_->Matrices, [&](TAuxMatrDlg& d) {
        Click(*d.Button2);
        const std::vector<std::string> lines = SplitLines(Clipboard()->AsText());
        ASSERT_EQ(lines.size(), 46u);
        EXPECT_EQ(lines[1], "AUXILIARY MATRIX DATA: INPUT- can be reloaded, do not re-format");
        EXPECT_EQ(lines[2], "hh1 =1.0");
        EXPECT_EQ(lines[37], "ss22 =1.0");
        EXPECT_EQ(lines[44], "Fractional gain/loss in momentum of synchronous particle =0.0");
        EXPECT_EQ(lines[45], "");
        CloseBox(d);
    });
    CursorOn(5);
    Run<TAuxScatDlg>(window_->Absorbers, [&](TAuxScatDlg& d) {
        // Choosing the material fills the constants, so the block can be checked without typing
        // them. The name is written in capitals here, unlike the "Lead" kept in the table.
        d.RadioGroup1->SetItemIndex(0);
        Click(*d.Button2);
        const std::vector<std::string> lines = SplitLines(Clipboard()->AsText());
        ASSERT_EQ(lines.size(), 11u);
        const std::vector<std::string> rest(lines.begin() + 1, lines.end());
        EXPECT_EQ(rest, (std::vector<std::string>{"AUXILIARY SCATTERER DATA: INPUT- can be reloaded, do not re-format",
                                                  "Material = LEAD", "Density [g/cm^3] =11.343",
                                                  "Radiation length [g/cm^2] =6.37", "Shape  [ONLY 'Flat'] =Flat",
                                                  "Nucl. collision lgth [g/cm^2] =116.2",
                                                  "Nucl. inel. col. lgth [g/cm^2] =0.0",
                                                  "No. of integration steps = 20", "No. of slices for viewing =  1",
                                                  ""}));
        CloseBox(d);
    });
}

TEST_F(AuxDataTest, NotebookBlocksLoadBackIntoEveryField) {
    Unit(3, "C1", "RFCAV", 0.6);
    Unit(4, "M1", "MATRX", 0.6);
    Unit(5, "S1", "SCATR", 0.6);
    NotebookLines = {"an earlier note"};
    struct Case {
        const char* name;
        TMenuItem* item;
        int unit;
    } cases[] = {{"cavity", window_->RFCavity, 3}, {"matrix", window_->Matrices, 4}, {"scatterer", window_->Absorbers, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotebookLines = {"an earlier note"};  // blocks copied within one second share their stamp
        CursorOn(c.unit);
        // One script serves three dialog classes: the common base gives access to the index field,
        // and the scatterer, which also has a radio group, is recognised by a cast that yields
        // null for the others.
        session_->AnswerModal([&](TForm& f) {
            auto& d = dynamic_cast<TAuxUnitDlg&>(f);
            auto* scat = dynamic_cast<TAuxScatDlg*>(&f);
            std::vector<TEdit*> edits;
            CollectEdits(d, edits);
            TEdit* stampEdit = nullptr;
            std::vector<TEdit*> fields;
            for (TEdit* e : edits) {
                // The stamp field is known by its initial text. The index field and disabled
                // fields are left out, so fields holds just the inputs that a block should
                // restore.
                if (e->Text() == "Paste time stamp") stampEdit = e;
                else if (e != d.IndexField() && e->Enabled()) fields.push_back(e);
            }
            ASSERT_NE(stampEdit, nullptr);
            // The material must be chosen before the numbers are written, because the choice fills
            // the constants and would overwrite them.
            if (scat) scat->RadioGroup1->SetItemIndex(0);
            // The fields get 2, 3, 4 and so on, all different, so two values loaded into each
            // other's fields would be noticed.
            for (std::size_t k = 0; k < fields.size(); ++k) fields[k]->SetText(std::to_string(k + 2));
            std::vector<std::string> shown;
            for (TEdit* e : fields) shown.push_back(e->Text());
            // The block is appended behind the earlier note, so its stamp is the line at this
            // index.
            const std::size_t start = NotebookLines.size();
            Click(*FindButton(d, "Copy data to notebook"));
            ASSERT_GT(NotebookLines.size(), start + 2);
            // Spoils the material and the numbers, so that values found afterwards must have come
            // from the notebook.
            if (scat) scat->RadioGroup1->SetItemIndex(3);
            for (TEdit* e : fields) e->SetText("777");
            TypeText(*stampEdit, "  " + NotebookLines[start] + " ");
            Click(*FindButton(d, "Load from notebook"));
            EXPECT_EQ(stampEdit->Text(), NotebookLines[start]) << "the stamp is trimmed";
            for (std::size_t k = 0; k < fields.size(); ++k) EXPECT_EQ(fields[k]->Text(), shown[k]) << fields[k]->Name();
            if (scat) {
                EXPECT_EQ(scat->RadioGroup1->ItemIndex(), 0) << "Lead again";
            }
            CloseBox(d);
        });
        ASSERT_TRUE(ClickMenu(*c.item));
        ProcessEvents();
    }
}

TEST_F(AuxDataTest, BadOrUnknownStampsCannotLoad) {
    Unit(3, "C1", "RFCAV", 0.6);
    CursorOn(3);
    // The stamp must have the form hh:mm:ss exactly, and that is checked before the search:
    // "14:05" does stand in its notebook and still gets the complaint about the format. A stamp
    // with no block after it counts as not found.
    const struct {
        const char* stamp;
        std::vector<std::string> notebook;
        const char* message;
    } cases[] = {
        // A block cut short, at the notebook's end or before the next block, loads nothing.
        {"10:00:00", {"10:00:00", "AUXILIARY CAVITY DATA: INPUT- can be reloaded, do not re-format", "A1  =2.5"},
         "The block under this time stamp in the Notebook is incomplete"},
        {"10:00:00",
         {"10:00:00", "AUXILIARY CAVITY DATA: INPUT- can be reloaded, do not re-format", "A1  =2.5", "", "10:00:01",
          "AUXILIARY MATRIX DATA: INPUT- can be reloaded, do not re-format", "A1  =3", "A2  =3", "A3  =3", "A4  =3",
          "A5  =3", "A6  =3", "A7  =3", "A8  =3", "A9  =3", "A10  =3", "A11  =3", "A12  =3", "A13  =3", "A14  =3"},
         "The block under this time stamp in the Notebook is incomplete"},
        {"Paste time stamp", {"14:05:09", "title", "A1  =3"}, "Please paste/enter a time stamp from the Notebook"},
        {"14:05", {"14:05", "title", "A1  =3"}, "Time stamp does not have recognised format"},
        {"14:05:09 abc", {"14:05:09 abc", "title", "A1  =3"}, "Time stamp does not have recognised format"},
        {"14:05:09", {}, "Time stamp not found in Notebook"},
        {"14:05:09", {"note", "A1  =3", "14:05:09"}, "Time stamp not found in Notebook"},
        {"14:05:09", {"14:05:09", "AUXILIARY MATRIX DATA: INPUT- can be reloaded, do not re-format", "A1  =3"},
         "The block under this time stamp in the Notebook holds the input of another window"},
    };
    // The cases share one open dialog. That works because no refused load changes a field, so the
    // next case starts from the same defaults.
    Run<TAuxCavDlg>(window_->RFCavity, [&](TAuxCavDlg& d) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.stamp);
            NotebookLines = c.notebook;
            session_->ClearMessages();
            session_->AnswerMessageBox(IDOK);
            d.Edit16->SetText(c.stamp);
            Click(*d.Button1);
            ASSERT_EQ(session_->Messages().size(), 1u);
            EXPECT_EQ(session_->Messages()[0].Caption, "CANNOT LOAD INPUT");
            EXPECT_EQ(session_->Messages()[0].Text, c.message);
            // The amplitudes in the notebook blocks are 2.5 or 3, so a partial load would show in
            // place of the default 1.8.
            EXPECT_EQ(d.HarmonicEdits[0]->Text(), "1.8") << "the fields stay";
        }
        CloseBox(d);

    });
}

// ---- After the dialog -----------------------------------------------------------------------------------------

TEST_F(AuxDataTest, TheSavedSliceCountStandsInTheLatticeAfterClosing) {
    Unit(1, "D1", "DRIFT", 1.0);
    Unit(2, "C1", "RFCAV", 0.6);
    Unit(3, "D1", "DRIFT", 1.0);
    CursorOn(2);
    session_->AnswerMessageBox(IDOK);  // the slice check reports the group it corrected
    Run<TAuxCavDlg>(window_->RFCavity, [&](TAuxCavDlg& d) {
        // Three slices for a cavity that stands in the lattice as a single unit; the lattice must
        // be brought into line when the dialog closes.
        TypeText(*d.Edit15, "3");
        Click(*d.SaveBtn);
        Click(*d.OKBtn);
    });
    EXPECT_EQ(CountNamed("C1"), 3);
    // The cavity now takes rows 2 to 4 with 0.2 each, so its total length stays 0.6, and the
    // second drift has moved from row 3 to row 5. Summing over six rows covers the whole group.
    double length = 0;
    for (int i = 1; i <= 6; ++i)
        if (UnitName[i] == "C1") length += UnitLength[i];
    ExpectClose(length, 0.6, 1e-12, 0, "slices add up to the cavity");
    EXPECT_EQ(UnitName[5], "D1");
}

}  // namespace
}  // namespace latticor::testing
