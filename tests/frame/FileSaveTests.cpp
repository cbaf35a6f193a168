// Saving a lattice from the main window: Save As in formats 4 and 3.5 and what reads back, the file asked for
// until there is one, an unchecked lattice, what version 3.5 leaves out and the version the save dialog names,
// rebuilt magnets' orbit paths, and a save the system refuses.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "beamui/ConfirmI.h"
#include "beamui/Dlg__KEM.h"
#include "core/AuxSets.h"
#include "core/FaceFringe.h"
#include "core/FiledLattice.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/OrbitAxis.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "platform/FileAccess.h"
#include "core/Startup.h"
#include "core/TextFileIO.h"
#include "core/WindowRegistry.h"
#include "frame/MainAnalysis.h"
#include "frame/Notebook.h"
#include "optics/ElementMatrices.h"
#include "frame/UserTitl.h"
#include "frame/Wnd_Main.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

#include "FileCommandFixture.h"
#include "MainWindowFixture.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;
using testing::Examples;
using testing::UnitFields;

using FileCommandTest = testing::FileCommandFixture;

// A save that fails for a reason of the system names the file and the reason, and a read-only file is kept.
TEST_F(FileCommandTest, ASaveThatTheSystemRefusesNamesTheFileAndTheReasonAndKeepsTheFile) {
    OpenMainWindow();
    OpenThroughDialog(CopyOfExample("ring.lat"));
    const std::string locked = CopyOfExample("locked.lat");
    ::chmod(locked.c_str(), 0444);
    fs::create_directories(Path("taken.lat"));
    const std::pair<std::string, std::string> cases[] = {
        {locked, "The file is read-only: it has been kept as it was."},
        {Path("taken.lat"), "Is a directory."},
        {Path("missing/ring.lat"), "No such file or directory."},
        {Path("ring.lat/inside.lat"), "Not a directory."},
    };
    const std::string before = [&] {
        std::ifstream in(locked, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    QuadK[1] *= 1.5;
    for (const auto& [file, reason] : cases) {
        SCOPED_TRACE(file);
        session_->ClearMessages();
        session_->AnswerFileDialog(file, 1);
        session_->AnswerMessageBox(IDOK);
        ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, "ABORTING");
        EXPECT_EQ(session_->Messages()[0].Text, reason + "\r\nFile: " + file);
        EXPECT_NE(DisplayCode.view(), "S");
    }
    std::ifstream in(locked, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before) << "the read-only file is kept";
    EXPECT_TRUE(fs::is_directory(Path("taken.lat")));
}

// A lattice that has not passed its check is saved with its beam, its entry values and its notebook, and opens
// again as unchecked, with its beam ion to be confirmed after the check.
TEST_F(FileCommandTest, AnUncheckedLatticeIsSavedWithItsBeamAndOpensUnchecked) {
    OpenMainWindow();
    OpenThroughDialog(Examples + "/rf-ring.lat");
    ASSERT_TRUE(StatusFlags[LatticePresent]);
    LatticeChecked = false;
    KinEnergy[1] = 3.0;
    EmittanceX[1] = 2.0;
    BetaX[1] = 7.25;
    NotebookLines = {"before the check"};
    const std::string file = Path("unchecked.lat");
    session_->AnswerFileDialog(file, 1);
    ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
    ASSERT_TRUE(fs::exists(file));
    ResetLatticeData(0, true);  // as a new run finds it
    NotebookLines.clear();
    OpenThroughDialog(file);
    ASSERT_TRUE(StatusFlags[LatticePresent]);
    EXPECT_TRUE(session_->Messages().empty());
    EXPECT_FALSE(LatticeChecked);
    EXPECT_FALSE(BeamIonConfirmed);
    EXPECT_EQ(KinEnergy[1], 3.0);
    EXPECT_EQ(EmittanceX[1], 2.0);
    EXPECT_EQ(BetaX[1], 7.25);
    EXPECT_EQ(NotebookLines, std::vector<std::string>{"before the check"});
}

TEST_F(FileCommandTest, SaveAsWritesFormatsFourAndThreePointFiveThatReadBack) {
    OpenMainWindow();
    OpenThroughDialog(Examples + "/rf-ring.lat");
    ASSERT_TRUE(StatusFlags[LatticePresent]);
    const int N = UnitCount;
    std::vector<std::vector<double>> fields;
    std::vector<std::string> names, types;
    for (int i = 1; i <= N; ++i) {
        fields.push_back(UnitFields(i));
        names.push_back(UnitName[i].str());
        types.push_back(UnitType[i].str());
    }
    struct Case {
        int Filter;
        const char* File;
        const char* VersionPrefix;  // the header's version code
    };
    for (const Case c : {Case{1, "v40", "40"}, Case{4, "v35", "35"}}) {
        SCOPED_TRACE(c.File);
        session_->AnswerFileDialog(Path(c.File), c.Filter);
        // The cavity, its set and the notebook are named in the question before a version 3.5 file is written.
        if (c.Filter == 4) session_->AnswerMessageBox(IDYES);
        ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
        EXPECT_EQ(session_->PendingMessageAnswers(), 0);
        EXPECT_EQ(SaveFormat, 4.0) << "back to 4.0 after the save";
        EXPECT_EQ(DisplayCode.view(), "S");
        const std::string file = Path(std::string(c.File) + ".lat");
        ASSERT_TRUE(fs::exists(file)) << "the default extension is added";
        EXPECT_EQ(RecentFiles[0], file);
        EXPECT_EQ(LatticeName.view(), c.File);
        std::ifstream in(file);
        std::string line;
        std::getline(in, line);
        std::getline(in, line);
        EXPECT_EQ(line.substr(0, std::string(c.File).size()), c.File) << "the file's header names the lattice";
        for (int k = 0; k < 3; ++k) std::getline(in, line);
        EXPECT_EQ(line.substr(0, 2), c.VersionPrefix);

        int status = -1;
        ReadLatticeFile(file, status, false);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(UnitCount, N);
        for (int i = 1; i <= N; ++i) {
            EXPECT_EQ(UnitName[i].str(), names[i - 1]) << i;
            // Format 3.5 has no RF cavities: they come back as drifts of their length.
            const bool substituted = c.Filter == 4 && types[i - 1] == "RFCAV";
            EXPECT_EQ(UnitType[i].str(), substituted ? "DRIFT" : types[i - 1]) << i;
            const std::vector<double> back = UnitFields(i);
            for (std::size_t f = 0; f < (substituted ? 1 : back.size()); ++f)
                ExpectClose(back[f], fields[i - 1][f], 1e-14, 1e-300, "15 significant digits in the file");
        }
        ReadLatticeFile(Examples + "/rf-ring.lat", status, false);
        ASSERT_EQ(status, 0);
    }
}

TEST_F(FileCommandTest, SaveAskForAFileUntilThereIsOneAndFieldFormatsNeedTheBeam) {
    OpenMainWindow();
    OpenThroughDialog(CopyOfExample("ring.lat"));
    Settings.LatticePath = "/somewhere/*.lat";
    // Never saved: Save asks for the file.
    session_->CancelFileDialog();
    ASSERT_TRUE(testing::ClickMenu(*W().SaveFile));
    EXPECT_NE(DisplayCode.view(), "S");
    // Normalised values only, before the beam ion is confirmed: the message, nothing written.
    BeamIonConfirmed = false;
    session_->AnswerFileDialog(Path("norm.lat"), 2);
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
    EXPECT_EQ(session_->MessageTexts().back(), "Cannot save this format until beam ion is selected!");
    EXPECT_FALSE(fs::exists(Path("norm.lat")));
    EXPECT_EQ(RecentFiles.IndexOf(Path("norm.lat")), -1);
    // Once saved, Save writes to the same file without asking.
    session_->AnswerFileDialog(Path("saved.lat"), 1);
    ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
    fs::remove(Path("saved.lat"));
    QuadK[1] *= 1.5;
    SetDisplayCode("SU");
    ASSERT_TRUE(testing::ClickMenu(*W().SaveFile));
    EXPECT_TRUE(fs::exists(Path("saved.lat")));
    EXPECT_EQ(DisplayCode.view(), "S");
}

// Save As version 3.5 asks before it writes whenever the file would leave out something the lattice holds, and
// names it. Field by field through what a format 4.x file holds, each case changes a lattice that version 3.5
// keeps whole, is saved with Yes and opened again: what the question names does not come back as it was, and
// what it does not name does (the user ions and the notebook stay in memory through an open, and are named for
// a later run).
TEST_F(FileCommandTest, SaveAsVersion35NamesWhatItLeavesOutAndNothingElse) {
    OpenMainWindow();
    const std::string base = CopyOfExample("ring.lat");
    OpenThroughDialog(base);
    const auto first = [](const char* type) {
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitType[i] == type) return i;
        return 0;
    };
    const auto text = [](double v) {
        char t[32];
        std::snprintf(t, sizeof t, "%.14e", v);  // the 15 digits a lattice file keeps
        return std::string(t);
    };
    struct Case {
        const char* Name;
        std::function<void()> Set;
        std::function<std::string()> Value;
        const char* Named;  // nullptr: the file keeps it
        bool ReadBack = true;
    };
    const int q = first("QUADR"), d = first("DRIFT"), b = first("SBEND");
    const Case cases[] = {
        {"a length", [&] { UnitLength[d] = 0.75; }, [&] { return text(UnitLength[d]); }, nullptr},
        {"a gradient", [&] { QuadK[q] = -1.3; }, [&] { return text(QuadK[q]); }, nullptr},
        {"an edge angle", [&] { EdgeAngle1[b] = 0.05; }, [&] { return text(EdgeAngle1[b]); }, nullptr},
        {"a wall", [&] { WallsX[2 * q] = 0.07; }, [&] { return text(WallsX[2 * q]); }, nullptr},
        {"a half gap", [&] { HalfGap[b] = 0.03; }, [&] { return text(HalfGap[b]); }, nullptr},
        {"the beam current", [] { BeamCurrent = 0.25; }, [&] { return text(BeamCurrent); }, nullptr},
        {"the survey start", [] { SurveyX[1] = 2.5; }, [&] { return text(SurveyX[1]); }, nullptr},
        {"a fringe integral", [&] { SetFaceFringeInts(b, 0.5, 0.5); },
         [&] { return text(FringeInt[b]) + text(ExitFringeInt(b)); }, "the fringe integrals of 2 pole faces"},
        {"an exit face of its own", [&] { SetFaceFringeInts(b, 0, 0.4); },
         [&] { return text(FringeInt[b]) + text(ExitFringeInt(b)); },
         "the fringe integrals of 1 pole face, 1 exit face among them with a value of its own"},
        {"a kind version 3.5 does not know", [&] { UnitType[d] = "EQUAD"; }, [&] { return UnitType[d].str(); },
         "1 unit of kinds that version 3.5 does not know (EQUAD)"},
        {"an alias", [&] { UnitAlias[q] = "first quadrupole"; }, [&] { return UnitAlias[q].str(); },
         "the aliases of 1 unit"},
        {"a roll", [&] { RollAngle[q] = 0.01; }, [&] { return text(RollAngle[q]); }, "the roll angles of 1 unit"},
        {"a vane modulation", [&] { VaneModulation[q] = 1.5; }, [&] { return text(VaneModulation[q]); },
         "the vane modulations of 1 unit"},
        {"a group mark", [&] { UnitGroupCode[q] = 2; }, [&] { return std::to_string(UnitGroupCode[q]); },
         "the group marks of 1 unit"},
        {"a field definition", [&] { NormalisedDef[q] = false; }, [&] { return std::to_string(NormalisedDef[q]); },
         "the field definitions of 1 unit"},
        {"a chamber that changes", [&] { ChamberShape3[q] = 'E'; }, [&] { return std::string(1, ChamberShape3[q]); },
         "the chamber shapes of 1 unit"},
        {"the quadrupole fringe correction", [] { QuadFringeCorrection = !Settings.DefQuadFringe; },
         [] { return std::to_string(QuadFringeCorrection); }, "the quadrupole fringe-field correction"},
        {"the chromaticity formula", [] { ChromaticityFormula = 1; }, [] { return std::to_string(ChromaticityFormula); },
         "the choice of chromaticity formula"},
        {"the longitudinal entry", [&] { AlphaLong[1] = 0.2; }, [&] { return text(AlphaLong[1]); },
         "the longitudinal Twiss functions at the entrance"},
        {"the longitudinal emittance", [&] { EmittanceLong[1] *= 2; }, [&] { return text(EmittanceLong[1]); },
         "the longitudinal emittance and its cut"},
        {"the longitudinal cut", [&] { SigmasLong = 3; }, [&] { return text(SigmasLong); },
         "the longitudinal emittance and its cut"},
        {"the entry momentum offset", [&] { MomentumOffset[1] = 1e-3; }, [&] { return text(MomentumOffset[1]); },
         "the momentum offset at the entrance"},
        {"a user ion", [] { UserIonMass1 = 2.0; }, [&] { return text(UserIonMass1); },
         "the definitions of the user ions", false},
        {"an eddy-current set", [] {
             AuxEddySets[1].Name = "QF";
             AuxEddySets[1].EndPlateResistivity = 1e-7;
         }, [&] { return text(AuxEddySets[1].EndPlateResistivity); },
         "the end-plate resistivities of 1 eddy-current set"},
        {"a scatterer set", [] { AuxScatterSets[1].Name = "S1"; }, [] { return AuxScatterSets[1].Name.str(); },
         "1 scatterer set"},
        {"a user-matrix set", [] { AuxMatrixSets[1].Name = "M1"; }, [] { return AuxMatrixSets[1].Name.str(); },
         "1 user-matrix set"},
        {"an RF-cavity set", [] { AuxCavitySets[1].Name = "C1"; }, [] { return AuxCavitySets[1].Name.str(); },
         "1 RF-cavity set"},
        {"a helical-dipole set", [] { AuxHelDipoleSets[1].Name = "H1"; },
         [] { return AuxHelDipoleSets[1].Name.str(); }, "1 helical-dipole set"},
        {"an electrostatic-bend set", [] { AuxEBendSets[1].Name = "E1"; },
         [] { return AuxEBendSets[1].Name.str(); }, "1 electrostatic-bend set"},
        {"a helical-quadrupole set", [] { AuxHelQuadSets[1].Name = "H2"; },
         [] { return AuxHelQuadSets[1].Name.str(); }, "1 helical-quadrupole set"},
        {"a wiggler set", [] { AuxWigglerSets[1].Name = "W1"; }, [] { return AuxWigglerSets[1].Name.str(); },
         "1 wiggler set"},
        {"the RFQ steps", [] { AuxRFQData.Steps = 20; }, [] { return std::to_string(AuxRFQData.Steps); },
         "the integration steps and slices of the RFQ cells"},
        {"the notebook", [] { NotebookLines = {"a note"}; }, [] { return std::to_string(NotebookLines.size()); },
         "the notebook (1 line)", false},
    };
    const std::string file = Path("v35.lat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OpenThroughDialog(base);
        // A line, whose entry values are its own, with the entry values an open gives a file without them.
        TreatedAs = "transfer line";
        SaveEntryConditions();
        session_->ClearMessages();
        ASSERT_EQ(SaveOmissions(3.5, false, 0), std::vector<std::string>{}) << "version 3.5 keeps this lattice whole";
        c.Set();
        const std::string value = c.Value();
        const std::vector<std::string> left = SaveOmissions(3.5, false, 0);
        if (c.Named) {
            ASSERT_EQ(left.size(), 1u);
            EXPECT_EQ(left[0].rfind(c.Named, 0), 0u) << left[0];
            session_->AnswerMessageBox(IDYES);
        } else {
            EXPECT_TRUE(left.empty()) << left[0];
        }
        fs::remove(file);
        session_->AnswerFileDialog(file, 4);
        ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
        EXPECT_EQ(session_->PendingMessageAnswers(), 0);
        if (c.Named) {
            ASSERT_EQ(session_->Messages().size(), 1u);
            EXPECT_EQ(session_->Messages()[0].Caption, "WARNING");
            EXPECT_NE(session_->Messages()[0].Text.find("\r\n- " + left[0] + "\r\n"), std::string::npos);
        } else {
            EXPECT_TRUE(session_->Messages().empty());
        }
        // A file that holds the lattice only in part leaves the save question for the next Open.
        EXPECT_EQ(TQuarn_Window::NothingUnsaved(DisplayCode.view()), c.Named == nullptr);
        session_->ClearMessages();
        if (c.Named) session_->AnswerMessageBox(IDNO);
        OpenThroughDialog(file);
        if (c.Named) {
            EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"SAVE FIRST?"});
        }
        EXPECT_EQ(Settings.LatticePath, file);
        if (c.ReadBack) {
            EXPECT_EQ(c.Value() == value, c.Named == nullptr) << "back: " << c.Value();
        }
        // What an open leaves in memory, as the next run would not have it.
        NotebookLines.clear();
        UserIonMass1 = ProtonMass;
        NoteLatticeFiled();
    }
}

// No to the question writes nothing, and the question names the version that keeps it all: 4.1 for a lattice
// whose exit faces have fringe integrals of their own, as the filters of the save dialog then say too, and
// 4.0 otherwise, with the filters as they always read.
TEST_F(FileCommandTest, TheSaveDialogAndTheQuestionNameTheVersionThatIsWritten) {
    OpenMainWindow();
    OpenThroughDialog(CopyOfExample("ring.lat"));
    int bend = 0;
    for (int i = UnitCount; i >= 1; --i)
        if (UnitType[i] == "SBEND") bend = i;
    ASSERT_GT(bend, 0);
    for (const bool ownExit : {false, true}) {
        SCOPED_TRACE(ownExit ? "an exit face of its own" : "equal faces");
        SetFaceFringeInts(bend, 0.5, ownExit ? 0.3 : 0.5);
        const char* version = ownExit ? "4.1" : "4.0";
        session_->ClearMessages();
        std::string filter;
        const std::string file = Path(ownExit ? "own.lat" : "equal.lat");
        session_->AnswerFileDialog([&](TFileDialog& d) {
            filter = d.Filter;
            d.FileName = file;
            d.FilterIndex = 4;
            return true;
        });
        session_->AnswerMessageBox(IDNO);
        ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
        EXPECT_FALSE(fs::exists(file)) << "No writes nothing";
        ASSERT_EQ(session_->Messages().size(), 1u);
        const std::string& question = session_->Messages()[0].Text;
        EXPECT_NE(question.find("- the fringe integrals of 2 pole faces"), std::string::npos) << question;
        EXPECT_NE(question.find(std::string("A version ") + version + " file keeps it all."), std::string::npos)
            << question;
        EXPECT_EQ(filter, std::string("Version ") + version + "  standard lattice file (*.lat)|*.lat;*.LAT|Version " +
                              version + " with normalised values only (*.lat)|*.lat;*.LAT|Version " + version +
                              "  with field values only (*.lat)|*.lat;*.LAT|Version 3.5 lattice file "
                              "(*.lat)|*.lat;*.LAT|All files (*.*)|*.*");
        // The first filter writes the version it names.
        session_->AnswerFileDialog(file, 1);
        ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
        std::ifstream in(file);
        std::string line;
        for (int k = 0; k < 5; ++k) std::getline(in, line);
        EXPECT_EQ(line.substr(0, 2), ownExit ? "41" : "40");
    }
}

// A lattice that holds magnets rebuilt about an off-axis orbit saves their orbit paths in format 4.0 and opens
// with them; format 3.5, which cannot hold them, is written only once the user agrees.
TEST_F(FileCommandTest, RebuiltMagnetsKeepTheirPathsInFormat40AndFormat35AsksFirst) {
    OpenMainWindow();
    OpenThroughDialog(Examples + "/fodo-ring.lat");
    ASSERT_TRUE(StatusFlags[LatticePresent]);
    int bend = 0;
    for (int i = UnitCount; i >= 1; --i)
        if (UnitType[i] == "SBEND") bend = i;
    ASSERT_GT(bend, 0);
    const auto setPath = [bend] {
        AxisOffset[2 * bend - 1] = 1e-3, AxisSlope[2 * bend] = -2e-4;
        AxisMagnet[2 * bend - 1] = 0.25, AxisMagnet[2 * bend] = 1.5, AxisMomentum[bend] = 0.998;
        TieAxisPathToRow(bend);
    };
    setPath();
    session_->AnswerFileDialog(Path("v40"), 1);
    ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
    EXPECT_TRUE(session_->Messages().empty());
    OpenThroughDialog(Path("v40.lat"));
    EXPECT_TRUE(session_->Messages().empty());
    ASSERT_TRUE(StatusFlags[LatticePresent]);
    EXPECT_EQ(AxisOffset[2 * bend - 1], 1e-3);
    EXPECT_EQ(AxisSlope[2 * bend], -2e-4);
    EXPECT_EQ(AxisMomentum[bend], 0.998);

    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "agreed" : "refused");
        session_->ClearMessages();
        session_->AnswerFileDialog(Path("v35"), 4);
        session_->AnswerMessageBox(answer);
        ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, "WARNING");
        EXPECT_NE(session_->Messages()[0].Text.find("\r\n- the orbit paths of 1 magnet rebuilt about an off-axis"),
                  std::string::npos);
        EXPECT_EQ(fs::exists(Path("v35.lat")), answer == IDYES);
    }
    EXPECT_EQ(session_->PendingMessageAnswers(), 0);
}

}  // namespace
}  // namespace latticor
