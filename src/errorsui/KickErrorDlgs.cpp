// The random and systematic kick error dialogs.
#include "errorsui/KickErrorDlgs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/ClockText.h"
#include "core/Layout.h"
#include "core/LatticeFile.h"
#include "core/NumberText.h"
#include "core/StampedBlocks.h"
#include "frame/Notebook.h"
#include "frame/NotebookBlocks.h"
#include "platform/Dialogs.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {

// Builds eight error-entry dialogs from one form class by describing each as a list of rows. An
// entry row joins a label to the address of a number or name in Settings; the constructor lays the
// rows out and records which edit belongs to which row. The Add button checks the numbers and
// stores the entries in Settings, while the notebook block carries the edits' texts out and back
// in by line position. The row order therefore fixes the layout, the order of checks and the block
// format together. The Exec functions show a dialog modally and hand back only its result.
constexpr int NameLength = 12;
constexpr const char* StampPrompt = "Paste time stamp";
}  // namespace

TKickErrorDlg::TKickErrorDlg(TComponent* owner, std::string name, std::string caption, bool random, double* cut,
                             std::string title, std::vector<TErrorRow> rows, std::vector<std::string> notes,
                             std::string entryCode, std::string addCaption, std::string nameDefault)
    : TForm(owner), EntryCode(std::move(entryCode)), random_(random), cut_(cut), title_(std::move(title)),
      rows_(std::move(rows)), nameDefault_(std::move(nameDefault)) {
    // Rows of 26 pixels; the vertical member of a pair shares the row of its horizontal member.
    int height = 16 + (random_ ? 70 : 0);
    // Sums the steps that y takes below: 30 for a heading, 26 for another row, nothing for the
    // second of a pair. The random misalignment dialog gives 86 + 160 + 60 + 130 = 436, and its
    // lowest button ends at 408. A step changed below must be changed here too.
    for (const TErrorRow& r : rows_)
        if (!r.sameRow) height += r.kind == TErrorRow::Head ? 30 : 26;
    height += 20 * static_cast<int>(notes.size()) + 130;
    TFormBuilder b(*this, std::move(name), std::move(caption), 870, height);
    b.At(ScreenUnit60, ScreenUnit200);
    int y = 10;
    if (random_) {
        RadioGroup1 = b.RadioGroup("RadioGroup1", "1.  Choose type of distribution for all cases:", {12, y, 420, 60},
                                   {"Truncated gaussian: ", "Symmetric, uniform band :"}, 0);
        SigmaLabel = b.Label("Number of sigma =", 450, y + 24);
        SigmaEdit = b.Edit("SigmaEdit", {580, y + 20, 150, 24}, "2.236");
        RadioGroup1->OnClick = [this](TObject* s) { OnClick_RadioG1(s); };
        y += 70;
    }
    const bool pairs = std::any_of(rows_.begin(), rows_.end(), [](const TErrorRow& r) { return r.sameRow; });
    if (pairs) {
        b.Label("Horizontal", 564, y);
        b.Label("Vertical", 714, y);
        // A step of 6 is enough because the captions stand well to the right of the first heading
        // and can share its line.
        y += 6;
    }
    int edits = 0;
    for (const TErrorRow& r : rows_) {
        // Keeps fieldOfRow_ parallel to rows_, with -1 for a row that has no edit. In the
        // misalignment dialogs row 1 (the name) gets field 0, row 2 (a note) keeps -1 and row 3
        // gets field 1.
        fieldOfRow_.push_back(-1);
        switch (r.kind) {
            case TErrorRow::Head:
                y += 4;
                b.Label(r.formText, 12, y + 4).FontStyle({fsBold});
                y += 26;
                break;
            case TErrorRow::Remark:
            case TErrorRow::FormNote:
                b.Label(r.formText, 28, y + 4);
                y += 26;
                break;
            case TErrorRow::Number:
            case TErrorRow::Name: {
                // The horizontal member has already moved y down by 26; stepping back puts the
                // vertical edit beside it under the one label. A sameRow row must therefore come
                // straight after its partner.
                if (r.sameRow) y -= 26;
                else b.Label(r.formText, 28, y + 4);
                const int left = r.sameRow ? 712 : 562;
                const std::string initial = r.kind == TErrorRow::Name ? nameDefault_ : "0.0";
                TEdit* e = b.Edit("Edit" + std::to_string(++edits), {left, y, 140, 24}, initial);
                if (r.kind == TErrorRow::Name) e->SetMaxLength(NameLength);
                fieldOfRow_.back() = static_cast<int>(Fields.size());
                Fields.push_back(e);
                y += 26;
                break;
            }
        }
    }
    y += 8;
    b.Label("NOTES:", 12, y).FontStyle({fsBold});
    y += 20;
    for (const std::string& n : notes) {
        b.Label(n, 20, y);
        y += 20;
    }
    y += 10;
    AddBtn = b.Button("AddBtn", addCaption, {12, y, 120, 28}, mrOk).Default().OnClick(this, &TKickErrorDlg::OnClick_AddErrors);
    CancelBtn = b.Button("CancelBtn", "Cancel", {142, y, 100, 28}, mrCancel).Cancel();
    ClipboardBtn = b.Button("ClipboardBtn", "Copy data to clipboard", {300, y, 200, 28})
                       .OnClick(this, &TKickErrorDlg::OnClick_CopyToClipBoard);
    NotebookBtn = b.Button("NotebookBtn", "Copy data to notebook", {510, y, 200, 28})
                      .OnClick(this, &TKickErrorDlg::OnClick_CopyToNotebook);
    y += 36;
    LoadBtn = b.Button("LoadBtn", "Load from notebook", {300, y, 200, 28})
                  .OnClick(this, &TKickErrorDlg::OnClick_LoadFromNotebook);
    StampEdit = b.Edit("StampEdit", {510, y + 2, 200, 24}, StampPrompt);
    // Filling in stored values is left to OnCreate, since it needs the edits and fieldOfRow_ made
    // above.
    OnCreate = [this](TObject* s) { OnCreate_Dlg(s); };
}

// Finds an edit by the exact label on the form plus the prefix, which is what tells the two
// members of a pair apart: "Positional shifts [m]=" with "Vert. " gives the vertical shift. A row
// without an edit is passed over, and no match gives nullptr, so a caller must allow for that.
TEdit* TKickErrorDlg::Field(const std::string& formText, const std::string& prefix) const {
    for (std::size_t r = 0; r < rows_.size(); ++r)
        if (fieldOfRow_[r] >= 0 && rows_[r].formText == formText && rows_[r].prefix == prefix)
            return Fields[static_cast<std::size_t>(fieldOfRow_[r])];
    return nullptr;
}

// Stored values come back only in a random dialog opened with the entry code "TS". In other cases
// the edits keep the texts the constructor gave them, whatever Settings holds.
void TKickErrorDlg::OnCreate_Dlg(TObject*) {
    if (random_ && EntryCode == "TS") {
        // A stored cut of 0 stands for the uniform band. It is not put in the sigma field, which
        // then keeps "2.236" ready for a switch to the gaussian.
        RadioGroup1->SetItemIndex(*cut_ != 0 ? 0 : 1);
        if (*cut_ != 0) SigmaEdit->ShowValue(*cut_, StrFixed(*cut_, 16, 8));
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            if (fieldOfRow_[r] < 0) continue;
            TEdit* e = Fields[static_cast<std::size_t>(fieldOfRow_[r])];
            if (rows_[r].kind == TErrorRow::Name) e->SetText(rows_[r].name->view());
            else e->ShowValue(*rows_[r].value, StrFixed(*rows_[r].value, 16, 8));
        }
    }
    StampEdit->SetText(StampPrompt);
    // Called directly so that the sigma field is shown or hidden to match the selection just
    // restored.
    if (random_) OnClick_RadioG1(nullptr);
}

void TKickErrorDlg::OnClick_RadioG1(TObject*) {
    const bool gaussian = RadioGroup1->ItemIndex() == 0;
    SigmaLabel->SetVisible(gaussian);
    SigmaEdit->SetVisible(gaussian);
}

// Works in two passes: the numbers are read and checked in row order, and only when all have
// passed are they committed. The names and a zero cut are written after that, so a refused number
// leaves both as they were.
void TKickErrorDlg::OnClick_AddErrors(TObject*) {
    TInputCheck in(*this);
    const bool gaussian = random_ && RadioGroup1->ItemIndex() == 0;
    // Positive keeps a gaussian cut from being 0, the value that marks the uniform band. With the
    // uniform band chosen the hidden sigma field is not read, so its text cannot block the dialog.
    if (gaussian) in.Real(SigmaEdit).Positive().Into(*cut_);
    // The loop stops at the first refused field, so later rows are neither read nor reported.
    for (std::size_t r = 0; r < rows_.size() && in.Passed(); ++r) {
        const TErrorRow& row = rows_[r];
        if (row.kind != TErrorRow::Number) continue;
        TEdit* e = Fields[static_cast<std::size_t>(fieldOfRow_[r])];
        auto v = in.Real(e);
        // Passed is tested before the value is used, so text that is not a number gets no second
        // message about its range. The limit itself is allowed: 0.25 and -0.25 pass, -0.3 is
        // refused.
        if (row.check == ErrorFieldCheck::Tilt && in.Passed() && std::fabs(v.Value()) > 0.25)
            in.Fail(e, "Maximum tilt error is 0.25 rad", {}, MB_ICONERROR | MB_RETRYCANCEL);
        if (row.check == ErrorFieldCheck::Fraction && in.Passed() && std::fabs(v.Value()) > 1)
            in.Fail(e, "Fractional error should be between -1 and 1", {}, MB_ICONERROR);
        // Same limit as a tilt, but a separate check because the message names an angle.
        if (row.check == ErrorFieldCheck::Angle && in.Passed() && std::fabs(v.Value()) > 0.25)
            in.Fail(e, "Maximum angle error is 0.25 rad", {}, MB_ICONERROR | MB_RETRYCANCEL);
        // A full half turn either way is allowed here, in contrast to the 0.25 rad of the Tilt
        // check.
        if (row.check == ErrorFieldCheck::Phase && in.Passed() && std::fabs(v.Value()) > std::numbers::pi) in.Fail(e, 1008);
        v.Into(*row.value);
    }
    if (!in.Passed()) return;
    in.Commit();
    // Records the uniform choice; a reopening with "TS" selects the band from this 0.
    if (random_ && !gaussian) *cut_ = 0;
    // Names: trimmed of blanks first, then at most 12 characters kept.
    for (std::size_t r = 0; r < rows_.size(); ++r)
        if (rows_[r].kind == TErrorRow::Name)
            *rows_[r].name = Trim(Fields[static_cast<std::size_t>(fieldOfRow_[r])]->Text()).substr(0, NameLength);
    SetModalResult(mrOk);
}

// Writes the block that OnClick_LoadFromNotebook reads back by position, so the two must change
// together. The edits' texts go in as they stand, without the checks made by the Add button.
std::vector<std::string> TKickErrorDlg::BuildNotebookBlock() const {
    std::vector<std::string> block{TimeOfDayText(), title_};
    if (random_) {
        const bool uniform = RadioGroup1->ItemIndex() == 1;
        // The loader looks for the word "Uniform" in this line to choose the distribution, so the
        // word must stay in one text and out of the other.
        block.push_back(uniform ? "Uniform band distributions" : "Truncated gaussian distributions");
        // The uniform band still gets a line, a blank one, so that the rows of a random block
        // start at index 4 in both cases.
        block.push_back(uniform ? " " : "Number of sigma = " + SigmaEdit->Text());
    }
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const TErrorRow& row = rows_[r];
        if (row.kind == TErrorRow::FormNote) continue;
        // An entry becomes prefix, label, blank and text, such as "Horiz. Positional shifts [m]=
        // 0.001". The prefix is needed because both members of a pair carry the same label.
        if (fieldOfRow_[r] < 0) block.push_back(row.blockText);
        else block.push_back(row.prefix + row.blockText + " " + Fields[static_cast<std::size_t>(fieldOfRow_[r])]->Text());
    }
    block.push_back("");
    return block;
}

void TKickErrorDlg::OnClick_CopyToClipBoard(TObject*) {
    std::string text;
    for (const std::string& line : BuildNotebookBlock()) text += line + "\n";
    // Open holds the clipboard for this program until Close, so the clearing and the new text go
    // in as one change.
    Clipboard()->Open();
    Clipboard()->Clear();
    Clipboard()->SetAsText(text);
    Clipboard()->Close();
}

void TKickErrorDlg::OnClick_CopyToNotebook(TObject*) {
    TStringList lines;
    for (const std::string& line : BuildNotebookBlock()) lines.Add(line);
    CopyBlockToNotebook(lines);
}

// Changes only the controls; the loaded numbers reach Settings when the Add button has checked
// them.
void TKickErrorDlg::OnClick_LoadFromNotebook(TObject*) {
    // The block's lines: stamp, title, the distribution's two when random, one for each row but the notes.
    std::size_t last = random_ ? 3 : 1;
    // The total is the index of the last line, not a count. The random quadrupole dialog has 12
    // rows and none is a FormNote, so it gives 3 + 12 = 15 with the rows at 4 to 15; the
    // systematic one gives 13 with the rows at 2 to 13.
    for (const TErrorRow& row : rows_) last += row.kind != TErrorRow::FormNote;
    std::vector<std::string> block;
    // The title passed here is the one written as the block's second line. When no block is
    // delivered the controls stay as they were.
    if (!LoadNotebookBlock(*StampEdit, title_, last, block)) return;
    std::size_t k = 2;
    if (random_) {
        RadioGroup1->SetItemIndex(block[2].find("Uniform") != std::string::npos ? 1 : 0);
        if (RadioGroup1->ItemIndex() == 0) SetLoadedText(*SigmaEdit, BlockLineValue(block[3]));
        k = 4;
    }
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        if (rows_[r].kind == TErrorRow::FormNote) continue;
        // The index must advance before the test for an edit, because headings and remarks fill a
        // line too. Skipping them first would shift each later value onto the wrong field.
        const std::string value = BlockLineValue(block[k++]);
        if (fieldOfRow_[r] < 0) continue;
        TEdit* e = Fields[static_cast<std::size_t>(fieldOfRow_[r])];
        // A name keeps its characters whole: the blank after "=" would cost it its last one in a 12-wide field.
        SetLoadedText(*e, rows_[r].kind == TErrorRow::Name ? Trim(value) : value);
    }
}

namespace {

using R = TErrorRow;

// A heading takes two texts because the form numbers its steps and the block does not.
R Head(std::string form, std::string block) { return R{R::Head, std::move(form), std::move(block), "", {}, nullptr, nullptr, false}; }
// A remark goes into the block as well as onto the form and so takes up a line there, unlike a
// FormNote.
R Remark(std::string text) { return R{R::Remark, text, text, "", {}, nullptr, nullptr, false}; }
// The row keeps the address of v, not its value, so v must outlive the dialog; the callers pass
// members of Settings. A Number row has a value pointer and no name pointer, and a Name row the
// reverse, which is why the kind is tested before either is used.
R Num(std::string label, double& v, ErrorFieldCheck c = ErrorFieldCheck::Number) {
    return R{R::Number, label, label, "", c, &v, nullptr, false};
}
// A horizontal and vertical pair of one label.
void Pair(std::vector<R>& rows, const std::string& label, double& h, double& v, ErrorFieldCheck c = ErrorFieldCheck::Number) {
    // The horizontal member must be pushed first: it draws the label and makes the line on which
    // the vertical one is placed.
    rows.push_back(R{R::Number, label, label, "Horiz. ", c, &h, nullptr, false});
    // The closing true is sameRow; it also makes the constructor draw the column captions.
    rows.push_back(R{R::Number, label, label, "Vert. ", c, &v, nullptr, true});
}
R NameRow(std::string label, TUnitName& n) { return R{R::Name, label, label, "", {}, nullptr, &n, false}; }

// These labels serve the form and the block alike. Each ends in "=", after which the value stands
// in a block line.
const char* const SeriesNames[] = {"Name of 1st series of units =", "Name of 2nd series of units =",
                                   "Name of 3rd series of units="};
const char* const SeriesKicks[] = {"Apply kicks for 1st series [rad]=", "Appy kicks for 2nd series [rad] =",
                                   "Appy kicks for 3rd series [rad] ="};

// Works for any error set with the three SeriesName members, which the dipole, quadrupole and skew
// sets share although their kicks differ.
template <class Set>
void Names(std::vector<R>& rows, Set& s) {
    rows.push_back(NameRow(SeriesNames[0], s.SeriesName1));
    rows.push_back(NameRow(SeriesNames[1], s.SeriesName2));
    rows.push_back(NameRow(SeriesNames[2], s.SeriesName3));
}

// Lists the dipole rows over the members of s, which must stay alive as long as the rows. The
// random and systematic lists differ in wording only; both have 18 rows in the same order, and in
// the random case a number is a spread and not the error itself.
std::vector<R> DipoleRows(TSystemDipoleErrors& s, bool random) {
    std::vector<R> rows;
    const std::string band = random ? "1 sigma or half-width of band for " : "";
    const std::string set = random ? "Set 1 sigma or half-width of band for " : "Set ";
    // The random headings start at 2 because the choice of distribution is step 1 on that form.
    rows.push_back(Head(random ? "2.  " + set + "ALIGNMENT errors :" : "1  Set ALIGNMENT errors :",
                        random ? band + "ALIGNMENT errors:" : "ALIGNMENT errors:"));
    rows.push_back(Num(random ? "Axial shifts of ALL dipoles [m] =" : "Axial shift of ALL dipoles [m] =", s.AxialShift));
    rows.push_back(Num(random ? "Tilts of ALL dipoles [rad] =" : "Tilt of ALL dipoles [rad] =", s.DipoleTilt,
                       ErrorFieldCheck::Tilt));
    Pair(rows, random ? "Trans. shifts of ALL quads. [m] =" : "Trans. shift of ALL quads. [m] =", s.QuadShiftX,
         s.QuadShiftZ);
    rows.push_back(Head(random ? "3.  " + set + "EXCITATION errors :" : "2.  Set EXCITATION errors in dipoles :",
                        random ? band + "dipole EXCITATION errors:" : "EXCITATION errors:"));
    // A fraction of 0.01 is an error of one percent; the check accepts values from -1 to 1.
    Pair(rows, "For ALL dipoles. Express error as fraction of excitation =", s.ExcitationX, s.ExcitationZ,
         ErrorFieldCheck::Fraction);
    rows.push_back(Head(random ? "4.  " + set + "KICKS applied to any series of units :"
                               : "3.  Set KICKS applied to any series of units :",
                        random ? band + "KICKS applied to any series:" : "KICKS applied to any series:"));
    Names(rows, s);
    // A dipole series has a kick in each plane, so it takes pairs where the quadrupole and skew
    // sets take one number.
    Pair(rows, SeriesKicks[0], s.SeriesKickX1, s.SeriesKickZ1);
    Pair(rows, SeriesKicks[1], s.SeriesKickX2, s.SeriesKickZ2);
    Pair(rows, SeriesKicks[2], s.SeriesKickX3, s.SeriesKickZ3);
    return rows;
}

// Adds three names and then three kicks, not name and kick by turns; the stored blocks follow the
// same order.
template <class Set>
void SeriesKickRows(std::vector<R>& rows, Set& s) {
    Names(rows, s);
    rows.push_back(Num(SeriesKicks[0], s.SeriesKick1));
    rows.push_back(Num(SeriesKicks[1], s.SeriesKick2));
    rows.push_back(Num(SeriesKicks[2], s.SeriesKick3));
}

// Lists 12 rows in either case. Inserting, removing or moving one shifts the lines of the block,
// so blocks already in a notebook would no longer load into the right fields.
std::vector<R> QuadRows(TSystemQuadErrors& s, bool random) {
    std::vector<R> rows;
    const std::string set = "Set 1 sigma or half-width of band for ";
    const std::string band = "1 sigma or half-width of band for ";
    rows.push_back(Head(random ? "2.  " + set + "ALIGNMENT errors :" : "1.  Set ALIGNMENT errors :",
                        random ? band + "ALIGNMENT errors:" : "ALIGNMENT errors:"));
    // A beam passing off centre horizontally through a sextupole sees a normal quadrupole field,
    // so this shift counts as a quadrupole error.
    rows.push_back(Num(random ? "Horiz. shifts of ALL units with a sextupole comp. [m] ="
                              : "Horiz. shift of ALL units with a sextupole comp. [m] =",
                       s.SextShiftX));
    rows.push_back(Remark("[Nb. Vertical shift gives a skew quadrupole component.]"));
    rows.push_back(Head(random ? "3.  " + set + "EXCITATION errors :" : "2.  Set EXCITATION errors :",
                        random ? band + "dipole EXCITATION errors:" : "EXCITATION errors:"));
    rows.push_back(Num("For ALL units with a quadrupole component. Express error as fraction of excitation =",
                       s.Excitation, ErrorFieldCheck::Fraction));
    rows.push_back(Head(random ? "4.  " + set + "KICKS applied to :" : "3.  Set KICKS applied to :",
                        random ? band + "KICKS applied to any series:" : "KICKS applied to any series:"));
    SeriesKickRows(rows, s);
    return rows;
}

// Counterpart of QuadRows for skew errors, with one more entry, the quadrupole tilt, and so 13
// rows.
std::vector<R> SkewRows(TSystemSkewErrors& s, bool random) {
    std::vector<R> rows;
    const std::string set = "Set 1 sigma or half-width of band for ";
    const std::string band = "1 sigma or half-width of band for ";
    rows.push_back(Head(random ? "2.  " + set + "ALIGNMENT errors :" : "1.  Set ALIGNMENT errors :",
                        random ? band + "ALIGNMENT errors:" : "ALIGNMENT errors:"));
    // A vertical offset in a sextupole gives a skew quadrupole field, which is why this set holds
    // the vertical shift and the quadrupole set the horizontal one.
    rows.push_back(Num(random ? "Vert. shifts of ALL units with a sextupole comp. [m] ="
                              : "Vert. shift of ALL units with a sextupole comp. [m] =",
                       s.SextShiftZ));
    rows.push_back(Remark("[Nb. Horizontal shift gives a normal quadrupole component.]"));
    // Rolling a normal quadrupole about the beam axis turns part of its field into a skew
    // component. This row has no Tilt check, so the 0.25 rad limit of the dipole tilt does not
    // apply.
    rows.push_back(Num(random ? "Tilts of ALL units with a quadrupole comp. [rad] ="
                              : "Tilt of ALL units with a quadrupole comp. [rad] =",
                       s.QuadTilt));
    rows.push_back(Head(random ? "3.  " + set + "EXCITATION errors :" : "2.  Set EXCITATION errors :",
                        random ? band + "dipole EXCITATION errors:" : "EXCITATION errors:"));
    rows.push_back(Num("For ALL units with a skew quadrupole component. Express error as fraction of excitation =",
                       s.SkewExcitation, ErrorFieldCheck::Fraction));
    rows.push_back(Head(random ? "4.  " + set + "KICKS applied to :" : "3.  Set KICKS applied to :",
                        random ? band + "KICKS applied to any series:" : "KICKS applied to any series:"));
    SeriesKickRows(rows, s);
    return rows;
}

const std::vector<std::string> DipoleNotes{
    "- Dipole kicks are expressed in radian in the data file.",
    "- Half the kick will be attributed to each end of the element (except axial shifts).",
    "- Overlapping kick distributions will be added linearly.",
    "- 'Dipole' and 'Quadrupole' categories both  include combined-function units."};
const char* const SliceNote =
    "- Note that if random errors are applied to a unit that has been subdivided, then each slice gets a different "
    "random error.";
const char* const QuadSliceNote =
    "- If random errors are applied to a unit that has been subdivided, then each slice gets a different random "
    "error.";

// Chooses the wording for normal or skew gradients; slices adds the note on subdivided units at
// the end.
std::vector<std::string> GradientNotes(bool skew, bool slices) {
    std::vector<std::string> n{skew ? "- Skew quad. kicks are stored in normalised form in [m-1] in the data file."
                                    : "- Quadrupole kicks are stored in normalised form in [m-1] in the data file.",
                               "- Half the kick will be attributed to each end of the element.",
                               "- Overlapping kick distributions will be added linearly."};
    if (slices) n.push_back(QuadSliceNote);
    return n;
}

// Takes over the dialog and destroys it once it closes. Nothing is lost by that, since accepted
// entries are already in Settings.
int Run(std::unique_ptr<TKickErrorDlg> d) { return d->ShowModal(); }

// Describes one series of units with shifts, angles and a tilt, in place of the three series of
// the kick dialogs. It makes 8 rows, of which 7 go into the block.
std::vector<R> MisalignRows(TSystemMisalignErrors& s, bool random) {
    std::vector<R> rows;
    rows.push_back(Head(random ? "2.  Set sigma or half-width of  MISALIGNMENTS for any series of units :"
                               : "1.  MISALIGNMENTS applied to any series of units :",
                        random ? "1 sigma or half-width of band for ALIGNMENT errors:" : "ALIGNMENT errors:"));
    rows.push_back(NameRow("Name of series of units =", s.SeriesName));
    // A FormNote has no line in the block: writing and loading both skip it, and the line count
    // leaves it out.
    rows.push_back(R{R::FormNote, "[\"ALL\", \"all\" or an empty name: all units except drift spaces.]", "", "", {},
                     nullptr, nullptr, false});
    Pair(rows, "Positional shifts [m]=", s.ShiftX, s.ShiftZ);
    Pair(rows, "Angles w.r.t. central orbit [rad] =", s.AngleX, s.AngleZ, ErrorFieldCheck::Angle);
    // The prefix belongs to the key for Field, which finds this edit with "Tilt " and not with an
    // empty prefix.
    rows.push_back(R{R::Number, "Tilt about central orbit [rad] =", "Tilt about central orbit [rad] =", "Tilt ",
                     ErrorFieldCheck::Phase, &s.Tilt, nullptr, false});
    return rows;
}

}  // namespace

// Creates the dialog without showing it, bound to the stored random dipole errors. The entry code
// decides whether the stored values are filled in.
std::unique_ptr<TKickErrorDlg> MakeRandomDipDlg(TComponent* window, const std::string& entryCode) {
    auto& s = Settings.RandomDipoleErrors;
    // A copy, so that the slice note added below does not get into DipoleNotes, which the
    // systematic dialog also uses.
    std::vector<std::string> notes = DipoleNotes;
    notes.push_back(SliceNote);
    return MakeForm<TKickErrorDlg>(window, "RandomDipDlg", "RANDOM  DIPOLE  KICKS", true, &s.Cut,
                                   "RANDOM DIPOLE KICK DATA: INPUT- can be reloaded, do not re-format",
                                   DipoleRows(s, true), notes, entryCode);
}
// A systematic dialog has no distribution and passes a null cut, which the form uses only when
// random. It also gives no entry code, so its numbers open at "0.0" and accepting it replaces all
// the stored ones.
std::unique_ptr<TKickErrorDlg> MakeSystemDipDlg(TComponent* window) {
    auto& s = Settings.SystemDipoleErrors;
    return MakeForm<TKickErrorDlg>(window, "SystemDipDlg", "SYSTEMATIC  DIPOLE  KICKS", false, nullptr,
                                   "SYSTEMATIC DIPOLE KICK DATA: INPUT- can be reloaded, do not re-format",
                                   DipoleRows(s, false), DipoleNotes);
}
// Same scheme as the random dipole dialog, with single kicks in place of pairs.
std::unique_ptr<TKickErrorDlg> MakeRandomQuDlg(TComponent* window, const std::string& entryCode) {
    auto& s = Settings.RandomQuadErrors;
    return MakeForm<TKickErrorDlg>(window, "RandomQuDlg", "RANDOM  QUADRUPOLE  KICKS", true, &s.Cut,
                                   "RANDOM QUADRUPOLE KICK DATA: INPUT- can be reloaded, do not re-format",
                                   QuadRows(s, true), GradientNotes(false, true), entryCode);
}
std::unique_ptr<TKickErrorDlg> MakeSystemQuDlg(TComponent* window) {
    auto& s = Settings.SystemQuadErrors;
    return MakeForm<TKickErrorDlg>(window, "SystemQuDlg", "SYSTEMATIC  QUADRUPOLE  KICKS", false, nullptr,
                                   "SYSTEMATIC QUADRUPOLE KICK DATA: INPUT- can be reloaded, do not re-format",
                                   QuadRows(s, false), GradientNotes(false, true));
}
// Differs from the quadrupole dialog in its rows and notes; its title must stay distinct, as it
// identifies the block to the loader.
std::unique_ptr<TKickErrorDlg> MakeRandomSkDlg(TComponent* window, const std::string& entryCode) {
    auto& s = Settings.RandomSkewErrors;
    return MakeForm<TKickErrorDlg>(window, "RandomSkDlg", "RANDOM  SKEW  QUADRUPOLE  KICKS", true, &s.Cut,
                                   "RANDOM SKEW QUADRUPOLE KICK DATA: INPUT- can be reloaded, do not re-format",
                                   SkewRows(s, true), GradientNotes(true, true), entryCode);
}
std::unique_ptr<TKickErrorDlg> MakeSystemSkDlg(TComponent* window) {
    auto& s = Settings.SystemSkewErrors;
    return MakeForm<TKickErrorDlg>(window, "SystemSkDlg", "SYSTEMATIC  SKEW  QUADRUPOLE  KICKS", false, nullptr,
                                   "SYSTEMATIC SKEW QUADRUPOLE KICK DATA: INPUT- can be reloaded, do not re-format",
                                   SkewRows(s, false), GradientNotes(true, false));
}

// The name field opens at "ALL", one of the forms that select all units except drift spaces; a
// reopening with "TS" puts the stored name there instead.
std::unique_ptr<TKickErrorDlg> MakeRandomMisAlgnDlg(TComponent* window, const std::string& entryCode) {
    auto& s = Settings.RandomMisalignErrors;
    return MakeForm<TKickErrorDlg>(
        window, "RandomMisAlgnDlg", "RANDOM  MISALIGNMENTS", true, &s.Cut,
        "RANDOM MISALIGNMENT DATA: INPUT- can be reloaded, do not re-format", MisalignRows(s, true),
        std::vector<std::string>{"- Overlapping error distributions will be added linearly.", SliceNote,
                                 "- Misalignments applied to drift spaces affect the vacuum chamber aperture."},
        entryCode, "Add misalignments", "ALL");
}
// The empty entry code only fills its place before the button caption and the default name.
std::unique_ptr<TKickErrorDlg> MakeSystemMisAlgnDlg(TComponent* window) {
    auto& s = Settings.SystemMisalignErrors;
    return MakeForm<TKickErrorDlg>(
        window, "SystemMisAlgnDlg", "SYSTEMATIC  MISALIGNMENTS", false, nullptr,
        "SYSTEMATIC MISALIGNMENT DATA: INPUT- can be reloaded, do not re-format", MisalignRows(s, false),
        std::vector<std::string>{"- Overlapping error distributions will be added linearly.",
                                 "- Misaligning a drift space affects the vacuum chamber aperture."},
        "", "Add misalignments", "ALL");
}

// Returns the modal result, mrOk or mrCancel; a caller takes the errors themselves from Settings.
void ExecRandomMisAlgnDlg(TComponent* w, const std::string& code, int& result) {
    result = Run(MakeRandomMisAlgnDlg(w, code));
}
void ExecSystemMisAlgnDlg(TComponent* w, int& result) { result = Run(MakeSystemMisAlgnDlg(w)); }

// The dipole, quadrupole and skew launchers follow the same pattern, and only the random ones pass
// on an entry code.
void ExecRandomDipDlg(TComponent* w, const std::string& code, int& result) { result = Run(MakeRandomDipDlg(w, code)); }
void ExecSystemDipDlg(TComponent* w, int& result) { result = Run(MakeSystemDipDlg(w)); }
void ExecRandomQuDlg(TComponent* w, const std::string& code, int& result) { result = Run(MakeRandomQuDlg(w, code)); }
void ExecSystemQuDlg(TComponent* w, int& result) { result = Run(MakeSystemQuDlg(w)); }
void ExecRandomSkDlg(TComponent* w, const std::string& code, int& result) { result = Run(MakeRandomSkDlg(w, code)); }
void ExecSystemSkDlg(TComponent* w, int& result) { result = Run(MakeSystemSkDlg(w)); }

}  // namespace latticor
