// Spreadsheet cell input.
#include "editor/InptData.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

#include "core/AuxSets.h"
#include "core/DrawingTools.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/QNParser.h"
#include "core/SeriesPropagation.h"
#include "core/ShellServices.h"
#include "datasheet/CellTexts.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {

// Turns what is typed into a sheet cell into stored lattice, kick, misalignment or matching data.
// The dialog fills its edit box from the cursor cell and, on OK, leaves the trimmed text in
// CellTextBuffer, with HeldCell added when a shown number was not altered. StoreTextCell and
// ApplyCellInput read that buffer, so they must run after the dialog has closed and before another
// cell text overwrites it. ApplyCellInput picks the target by TableId and passes lattice values to
// ApplyLatticeValue and matching limits to ApplyMatchLimit.
constexpr TColor ExpressionColour = 0x00FFFFDD;

// Only in these columns of table 1 does the dialog let the user choose between the selected unit
// and all units of the same name.
bool PerUnitColumn(int c) {
    return c == 25 || c == 26 || c == 27 || (c >= 32 && c <= 37);
}

std::string Trim(const std::string& s) {
    const auto a = s.find_first_not_of(' ');
    // A text of blanks alone gives an empty string. Only the space character is stripped; tabs
    // stay.
    if (a == std::string::npos) return "";
    const auto b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

// The logical column of the cursor cell.
int CellColumnOfCursor() {
    // The first three columns do not scroll. Beyond them the scroll offset is added: screen column
    // 5 with FirstDataColumn 8 looks up position 12.
    return CursorColumn <= 3 ? CursorColumn : LogicalColumnAt(CursorColumn + FirstDataColumn - 1);
}

// These tables share one definition flag per unit, NormalisedDef. ApplyLatticeValue clears them
// together when the definition changes, so a strength table left off this list would keep a number
// that is then read under the wrong definition.
PosTable* const Strengths[] = {&BendAngleX, &BendAngleZ, &QuadK,       &SextK,       &SkewQuadK,
                               &ThinQuadKL, &MultipoleKnL, &SolenoidK, &RFFrequency, &EBendAngleX,
                               &EBendAngleZ, &EQuadK,     &EMultipoleKnL};

// A plain value column of table 1, or nullptr.
PosTable* ValueOfColumn(int c) {
    // Lists only columns that are stored as they are. Length, fringe integrals, integer columns
    // and walls need more than a plain store and are handled one by one in ApplyLatticeValue.
    switch (c) {
        case 7: return &EdgeAngle1;
        case 8: return &EdgeAngle2;
        case 23: return &RFVoltage;
        case 25: return &SyncPhase;
        case 26: return &CavityMode;
        case 28: return &VaneModulation;
        case 30: return &HalfGap;
        case 32: return &RollAngle;
        default: return nullptr;
    }
}

// The stored real that the cell (row i, logical column c) of the current table holds, where a cell input stores
// it back: the lattice table's values (a strength only in the definition shown), the kicks and the
// misalignments.
std::optional<double> StoredCellValue(int i, int c) {
    switch (TableId) {
        case 1:
            if (i < 1 || i > UnitCount) return std::nullopt;
            if (PosTable* f = StrengthField(c)) {
                // A strength held in the other definition is not the number on the screen, so it
                // must not be offered as the cell's value.
                if (NormalisedDef[i] != ShowNormalised) return std::nullopt;
                return (*f)[i];
            }
            if (c == 4) return UnitLength[i];
            if (c == 29) return ExitFringeInt(i);
            if (c == 31) return FringeInt[i];
            if (PosTable* f = ValueOfColumn(c)) return (*f)[i];
            return std::nullopt;
        case 6:
        case 9:
        case 21:
            // Kicks and misalignments have one position more than there are units, hence the limit
            // UnitCount + 1.
            if (i < 1 || i > UnitCount + 1 || (c != 5 && c != 7)) return std::nullopt;
            // Each position owns two neighbouring entries: position 3 has its column 5 value at
            // index 5 and its column 7 value at index 6.
            return KickMemory[c == 5 ? 2 * i - 1 : 2 * i];
        case 31:
            if (i < 1 || i > UnitCount + 1 || c != 5) return std::nullopt;
            return MomentumKickMemory[i];
        case 16: {
            if (i < 1 || i > UnitCount + 1 || c < 4 || c > 8) return std::nullopt;
            PosTable* const t[] = {&MisalignX, &MisalignZ, &MisalignXAngle, &MisalignZAngle, &MisalignTilt};
            return (*t[c - 4])[i];
        }
        default: return std::nullopt;
    }
}

// That stored real where text is a form of it rounded to the digits text shows; else nullopt.
std::optional<double> ShownCellValue(int i, int c, const std::string& text) {
    const std::optional<double> stored = StoredCellValue(i, c);
    if (!stored) return std::nullopt;
    const double v = *stored;
    double shown = 0;
    int errorPos = 0;
    // Text that does not parse as one whole number cannot be a rounded form of the stored value.
    if (text.empty() || !ValDouble(text, shown, errorPos) || errorPos != 0) return std::nullopt;
    // Half a unit of the last digit shown, scaled by the exponent where there is one.
    const auto dot = text.find('.'), e = text.find_first_of("Ee");
    const std::size_t end = e == std::string::npos ? text.size() : e;
    const int decimals = dot == std::string::npos || dot > end ? 0 : int(end - dot - 1);
    const int exponent = e == std::string::npos ? 0 : std::atoi(text.c_str() + e + 1);
    // For "1.234E-2" there are 3 decimals and the exponent is -2, so half is 0.5 * 10^-5 =
    // 0.000005. The tiny factor keeps a value lying exactly on the rounding boundary from failing
    // through floating-point error.
    const double half = 0.5 * std::pow(10.0, exponent - decimals) * (1 + 1e-9);
    // Written as a negated comparison so that a NaN is turned away too.
    if (!(std::fabs(shown - v) <= half)) return std::nullopt;
    return v;
}

// The value the cell input dialog showed whole and its OK left unchanged, for the cell it showed.
struct THeldCell {
    // The three numbers identify the cell, so that the held value cannot be applied to a different
    // row, column or table.
    int Table = 0, Position = 0, Column = 0;
    double Value = 0;
};
// Set by the dialog's OK and taken out by the next numeric ApplyCellInput, so it serves once at
// most.
std::optional<THeldCell> HeldCell;

int RoundedInt(double v) {
    // Keeps the conversion within the range of int: 5e9 becomes 2000000000. A NaN fails both
    // comparisons and ends at -2000000000.
    if (!(std::fabs(v) < 2e9)) return v > 0 ? 2000000000 : -2000000000;
    return static_cast<int>(Round(v));
}

// The sliced sets keep the whole element's length in step with a slice's length v.
void ApplyLength(int i, double v) {
    // Runs while UnitLength[i] still holds the old length; the new one is passed as v.
    FollowSliceLength(i, v);
    UnitLength[i] = v;
}

// Applies value v to logical column c of the lattice table; false when the user cancelled a confirmation.
bool ApplyLatticeValue(int i, int c, double v) {
    if (PosTable* f = StrengthField(c)) {
        // A unit has one definition for all its strengths. Entering a value in the other one
        // therefore has to drop the strengths already there, and the user is asked first if a
        // strength other than the edited one is non-zero.
        if (NormalisedDef[i] != ShowNormalised) {
            bool others = false;
            for (PosTable* s : Strengths)
                if (s != f && (*s)[i] != 0) others = true;
            if (others) {
                const std::string text = std::string(ShowNormalised ? "Unit already has field parameters."
                                                                    : "Unit already has normalised parameters.") +
                                         " If change is confirmed, then prior values will be set to zero.";
                if (MessageBox(text, "PLEASE CONFIRM OR CANCEL", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return false;
                // Clears the edited strength as well, so this has to come before the new value is
                // stored.
                for (PosTable* s : Strengths) (*s)[i] = 0;
            }
        }
        (*f)[i] = v;
        NormalisedDef[i] = ShowNormalised;
        return true;
    }
    if (c == 4) {
        ApplyLength(i, v);
    } else if (c == 31) {
        // The entry face; a unit of one fringe integral for both faces keeps it for both.
        SetFaceFringeInts(i, v, ExitFringeOwn[i] ? FringeIntExit[i] : v);
    } else if (c == 29) {
        // Changes the exit face only; the entry value is passed back as it is.
        SetFaceFringeInts(i, FringeInt[i], v);
    } else if (PosTable* f = ValueOfColumn(c)) {
        (*f)[i] = v;
    } else if (c == 13) {
        MultipoleOrder[i] = RoundedInt(v);
    } else if (c == 16) {
        SolenoidEnd1[i] = RoundedInt(v);
    } else if (c == 17) {
        SolenoidEnd2[i] = RoundedInt(v);
    } else if (c == 27) {
        // Codes 100 + 10k and 101 + 10k, for k from 0 to 6, carry a mark on top of the typed
        // digit, and the mark must survive the edit. With old code 121 and an entry of 0, k = 2
        // matches and 120 is stored. Other old codes are simply replaced.
        const int old = UnitGroupCode[i];
        int code = RoundedInt(v);
        for (int k = 0; k <= 6; ++k)
            if (old == 100 + 10 * k || old == 101 + 10 * k) code += 100 + 10 * k;
        UnitGroupCode[i] = code;
    } else if (c == 34) {
        // The walls lie in pairs like the kicks: unit 3 uses entries 5 and 6 of WallsX and of
        // WallsZ.
        WallsX[2 * i - 1] = v;
    } else if (c == 35) {
        WallsX[2 * i] = v;
    } else if (c == 36) {
        WallsZ[2 * i - 1] = v;
    } else if (c == 37) {
        WallsZ[2 * i] = v;
    }
    // A column without a case stores nothing and still counts as accepted; false is kept for a
    // cancelled confirmation.
    return true;
}

bool TypeIn(int i, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (UnitType[i] == k) return true;
    return false;
}

// A matching limit of logical column c (13..24) for the unit at position i.
void ApplyMatchLimit(int i, int c, double v) {
    // Checked first because MatchLimitsAt is indexed by i further down.
    if (i < 1 || i > MatchMarkPositions) {
        ShowErrorCode("PLEASE RE-EDIT", 1003);
        return;
    }
    if (TypeIn(i, {"SEXTU", "MPOLE", "EPOLE", "MHELQ", "EHELQ", "RFCAV", "RFQC1", "RFQC2", "RFQC3", "RFQC4", "RFQC5",
                   "RFQC6", "RFQC7", "RFQC8", "HPU", "VPU", "HVPU", "HCORR", "VCORR", "HVCOR", "MATRX", "ROTPL",
                   "MARK"})) {
        MessageBox("Limit not applicable in this case", "", MB_OK);
        return;
    }
    auto& limits = MatchLimitsAt[i];
    // Columns 13 to 24 become k = 1 to 12, six pairs with the lower limit at the odd k and the
    // upper one at the following even k. Column 15 gives k = 3, a lower limit whose partner is at
    // 4.
    const int k = c - 12;
    const bool isMin = k % 2 == 1;
    const auto notApplicable = [&] {
        // Zeroing the entry makes sure that no earlier limit stays behind for a unit it does not
        // suit.
        limits[k] = 0;
        MessageBox("Limit not applicable in this case", "", MB_OK);
    };
    double x = v;
    if (c <= 14) {
        // A negative length limit is raised instead of refused: to 0 for a drift, to 0.01 for
        // other types.
        if (x < 0) x = UnitType[i] == "DRIFT" ? 0.0 : 0.01;
    } else if (c <= 16) {
        if (UnitType[i] == "RBEND") x = std::clamp(x, -1.4001, 1.4001);
        else if (UnitType[i] == "SBEND") x = std::clamp(x, -2.1001, 2.1001);
        else return notApplicable();
    } else if (c <= 18) {
        if (!(UnitType[i] == "SBEND")) return notApplicable();
        x = std::clamp(x, -0.7001, 0.7001);
    } else if (c <= 20) {
        if (!TypeIn(i, {"QUADR", "SBEND", "RBEND"})) return notApplicable();
    } else if (c <= 22) {
        if (!(UnitType[i] == "SKEWQ")) return notApplicable();
    } else if (!(UnitType[i] == "SOLEN")) {
        return notApplicable();
    }
    limits[k] = x;
    // The entered limit gives way to the other one of its pair.
    if (isMin && limits[k + 1] < limits[k]) limits[k] = limits[k + 1];
    if (!isMin && limits[k] < limits[k - 1]) limits[k] = limits[k - 1];
}

}  // namespace

TInputDialog::TInputDialog(TComponent* owner) : TForm(owner) {
    const int w = ScreenUnit250 + ScreenUnit200, h = ScreenUnit100;
    TFormBuilder b(*this, "InputDialog", "", w, h);
    b.Border(bsNone).StayOnTop().At(ScreenUnit4, 47);
    SetBorderIcons(0);
    SetHint("Edit/enter data for spreadsheet.");
    Label1 = b.Label("Label1", "Edit box :", {ScreenUnit10, ScreenUnit10, ScreenUnit100, ScreenUnit25});
    Edit1 = b.Edit("Edit1", {ScreenUnit100 + ScreenUnit10, ScreenUnit10, ScreenUnit200, ScreenUnit25})
                .Hint("Edit/enter data. Expressions allowed.");
    OKBtn = b.Button("OKBtn", "OK", {w - ScreenUnit100 + ScreenUnit25, ScreenUnit10, ScreenUnit50 + ScreenUnit10,
                                     ScreenUnit25})
                .Default()
                .OnClick(this, &TInputDialog::OnClick_OK);
    // The two choices side by side, each with the room its caption takes beside its mark.
    RadioButton1 = b.RadioButton("RadioButton1", "Only apply to selected unit.",
                                 {ScreenUnit10, ScreenUnit50, ScreenUnit200 - ScreenUnit10, ScreenUnit20});
    RadioButton2 = b.RadioButton("RadioButton2", "Apply to all units of same name.",
                                 {ScreenUnit200 + ScreenUnit10, ScreenUnit50,
                                  w - ScreenUnit200 - ScreenUnit10 - ScreenUnit4, ScreenUnit20},
                                 true);
    Label1->Font().SetHeight(TimesItalicFont.Height());
    Edit1->Font().SetHeight(TimesItalicFont.Height());
    RadioButton1->Font().SetHeight(TimesFont.Height());
    RadioButton2->Font().SetHeight(TimesFont.Height());
    // The cell's text and limits are filled in by the handler, which reads the cursor and table
    // globals when the form is created.
    OnCreate = [this](TObject* s) { OnCreate_Input(s); };
}

void TInputDialog::OnCreate_Input(TObject*) {
    // Kept as a member because OnClick_OK needs the same logical column to label the held value.
    CellColumn = CellColumnOfCursor();
    int limit = 40;
    bool expression = true;
    // Tables 14 and 15 give the column numbers other meanings, so the short limits of the lattice
    // table do not apply and every cell takes an expression.
    if (TableId != 14 && TableId != 15) {
        switch (CellColumn) {
            case 2: limit = ShowAlias ? 30 : 12; break;
            case 3: limit = 5; break;
            case 13: limit = 2; break;
            case 16:
            case 17: limit = 4; break;
            case 27: limit = 1; break;
            case 33: limit = 4; break;
            default: break;
        }
        // A limit still at 40 means that no short field was recognised, which marks the cell as
        // one that accepts expressions.
        expression = limit == 40;
    }
    Edit1->SetMaxLength(limit);
    if (expression) Edit1->SetColor(ExpressionColour);
    const bool choice = TableId == 1 && PerUnitColumn(CellColumn);
    RadioButton1->SetVisible(choice);
    RadioButton2->SetVisible(choice);
    // Where there is no choice the hidden second button is the checked one, so OnClick_OK returns
    // mrOk.
    RadioButton1->SetChecked(choice);
    RadioButton2->SetChecked(!choice);
    // Leaves the cell's text in CellTextBuffer, which the next line reads.
    CellText(CursorRow, CursorColumn, false);
    std::string text = Trim(CellTextBuffer);
    // Four equal chamber letters are shown as one: "RRRR" becomes "R", which ApplyCellInput
    // expands again. Mixed shapes such as "RREE" stay whole.
    if (text.size() >= 4 && text[0] == text[1] && text[1] == text[2] && text[2] == text[3] &&
        (text[0] == 'R' || text[0] == 'E' || text[0] == 'S' || text[0] == 'D'))
        text = text.substr(0, 1);
    // A stored real shows in the cell's digits; the field holds it whole for an OK without a change.
    if (const std::optional<double> v = ShownCellValue(TopRow + CursorRow - 1, CellColumn, text))
        Edit1->ShowValue(*v, text);
    else
        Edit1->SetText(text);
    Edit1->SelectAll();
    SetActiveControl(Edit1);
}

void TInputDialog::OnClick_OK(TObject*) {
    CellTextBuffer = Trim(Edit1->Text());
    // Drops a value left from an earlier cell before a new one may be set.
    HeldCell.reset();
    if (const std::optional<double> v = Edit1->ShownValue())
        HeldCell = THeldCell{TableId, TopRow + CursorRow - 1, CellColumn, *v};
    // These texts stand in a strength cell whose unit uses the other definition. They are not
    // numbers, so an unchanged one counts as a cancel and never reaches the expression evaluator.
    if (CellTextBuffer == "Normalised defn." || CellTextBuffer == "Field definition") {
        SetModalResult(mrCancel);
        return;
    }
    // mrYes means the selected unit only, mrOk means all units of the same name or a cell that
    // offers no choice.
    SetModalResult(RadioButton1->Checked() ? mrYes : mrOk);
}

int ExecInputDialog(TComponent* owner) {
    auto dialog = MakeForm<TInputDialog>(owner);
    return dialog->ShowModal();
}

void CleanUnitName(std::string& text) {
    std::string out;
    for (char c : text) {
        static constexpr std::string_view removed = "<>%~_!{}@#$&?";
        if (removed.find(c) == std::string_view::npos) out += c;
    }
    // "Q<1>" becomes "Q1". A name made up of removed characters alone becomes 12 blanks, so the
    // result is never empty.
    text = out.empty() ? std::string(12, ' ') : out;
}

void StoreTextCell(int position, int screenColumn) {
    if (screenColumn == 2) {
        if (ShowAlias) {
            // An alias is stored as typed; only names go through CleanUnitName.
            UnitAlias[position] = CellTextBuffer;
        } else {
            std::string name = CellTextBuffer;
            CleanUnitName(name);
            UnitName[position] = name;
        }
    } else if (screenColumn == 3) {
        UnitType[position] = CellTextBuffer;
    }
}

void ApplyCellInput(TComponent*, int position, int column, int& result) {
    result = 1;
    // An emptied cell counts as zero.
    std::string text = CellTextBuffer.empty() ? std::string("0") : CellTextBuffer;
    const int i = position;
    if (TableId == 1 && column == 33) {
        std::string typed;
        for (char c : CellTextBuffer)
            if (c != ' ') typed.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        // Letters are compared in capitals and without blanks, and an empty entry means "R". A
        // short entry repeats its last letter: "RE" gives R, E, E, E and "RES" gives R, E, S, S.
        const std::string letters = typed.empty() ? std::string(1, 'R') : typed;
        const std::size_t n = letters.size();
        char q[4];
        for (std::size_t k = 0; k < 4; ++k) q[k] = letters[std::min(k, n - 1)];
        if (n == 2) q[2] = q[3] = letters[1];
        ChamberShape1[i] = q[0];
        ChamberShape2[i] = q[1];
        ChamberShape3[i] = q[2];
        ChamberShape4[i] = q[3];
        return;
    }
    double v = 0;
    int error = 0;
    // Takes the held value out whether or not it fits, so that it cannot reach a later entry.
    const std::optional<THeldCell> held = std::exchange(HeldCell, std::nullopt);
    // An unchanged number is stored back with its full precision; evaluating the shown text would
    // round it to the digits of the cell.
    if (held && held->Table == TableId && held->Position == i && held->Column == column) v = held->Value;
    else EvaluateExpression(text, v, error);
    if (error != 0) {
        // Result 2 reports a refused entry; nothing has been stored at this point.
        result = 2;
        ShowExpressionError("PLEASE RE-EDIT", error,
                            "the cell of unit " + std::to_string(i) + " (" + Trim(UnitName[i].view()) + ")",
                            ErrorCodeText(1004));
        return;
    }
    switch (TableId) {
        case 1:
            if (!ApplyLatticeValue(i, column, v)) result = 2;
            return;
        case 6:
        case 9:
        case 21: {
            if (column != 5 && column != 7) return;
            // Table 6 sets one plane only, while tables 9 and 21 also fill the other. An entry of
            // 2 in column 5 stores 2 and -2 in table 9, but 2 and 2 in table 21.
            const double other = TableId == 9 ? -v : v;
            const bool horizontal = column == 5;
            KickMemory[horizontal ? 2 * i - 1 : 2 * i] = v;
            if (TableId != 6) KickMemory[horizontal ? 2 * i : 2 * i - 1] = other;
            return;
        }
        case 31:
            if (column == 5) MomentumKickMemory[i] = v;
            return;
        case 16: {
            PosTable* const t[] = {&MisalignX, &MisalignZ, &MisalignXAngle, &MisalignZAngle, &MisalignTilt};
            if (column >= 4 && column <= 8) (*t[column - 4])[i] = v;
            return;
        }
        case 14:
            if (column >= 13 && column <= 24) ApplyMatchLimit(i, column, v);
            return;
        case 15: {
            if (column < 4 || column > 7 || i < 1 || i > 30) return;
            // Three rows belong to each of ten quantities: q is the quantity and s the row within
            // it. Row 8 gives q = 3 and s = 1.
            const int q = (i + 2) / 3, s = (i - 1) % 3;
            // A wanted beta must be positive; weights and the wanted values of quantities 9 and 10 not negative.
            if ((i == 2 || i == 8) && !(v > 0)) {
                ShowErrorCode("PLEASE RE-EDIT", 1005);
                result = 2;
                return;
            }
            // Rows with s = 2 hold the weights; rows 26 and 29 are the wanted values of quantities
            // 9 and 10. As in the test above, the negated comparison also refuses a NaN.
            if ((s == 2 || i == 26 || i == 29) && !(v >= 0)) {
                ShowErrorCode("PLEASE RE-EDIT", 1006);
                result = 2;
                return;
            }
            // Rows 9 and 10 hold emittances unless they hold half-widths: a wanted entry emittance becomes the
            // beam's and keeps to the limit of every emittance.
            if ((i == 26 || i == 29) && ScatUseEmittances && !ScatUseBeamSizes && !EmittanceRefusal(v).empty()) {
                MessageBox(EmittanceRefusal(v), "PLEASE RE-EDIT", MB_OK | MB_ICONERROR);
                result = 2;
                return;
            }
            // Each quantity has twelve entries, four per row. Row 8 with column 5 lands at 4 * 1 +
            // 5 - 3 = 6, the second entry of the second row.
            MatchConditions[q][4 * s + column - 3] = v;
            return;
        }
        default: return;
    }
}

}  // namespace latticor
