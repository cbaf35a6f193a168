// The compound chamber dialog.
#include "editor/Vac_Form.h"

#include <string>

#include "core/Globals.h"
#include "core/Layout.h"
#include "editor/AperturePictures.h"
#include "platform/FormBuilder.h"

namespace latticor {

namespace {

// Lets the user compose a chamber form from four quadrant letters and see it as pictures.
// ExecVacFormDlg passes the letters in, OnShow_VacForm turns them into marked items, and
// Click_Apply turns the items back into letters. In between, the radio groups hold the working
// state and the pictures are drawn from them, so Shape1 to Shape4 stay unchanged until "Apply".
// This array links the two forms: its order must match the items of the radio groups, so that item
// 2 stands for E.
constexpr char Order[4] = {'R', 'D', 'E', 'S'};

// A letter outside the four gives -1, which leaves the quadrant without a marked item.
int ItemOf(char letter) {
    for (int k = 0; k < 4; ++k)
        if (Order[k] == letter) return k;
    return -1;
}

}  // namespace

TVacFormDlg::TVacFormDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "VacFormDlg", "AID  FOR DEFINING  COMPOUND  VACUUM  CHAMBERS", 600, 520);
    b.Font("Times New Roman", -14);
    b.At(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4, ScreenUnit100 + ScreenUnit40 - 2 * ScreenUnit4);
    // The first three captions are shared by the four groups. Only the last is passed in, as its
    // spelling differs in the first quadrant.
    const auto group = [&b](const char* name, const char* caption, TBounds bounds, const char* last) {
        return b.RadioGroup(name, caption, bounds,
                            {"Rectangular or square (R)", "Diamond shaped (D)", "Elliptical or circular (E)", last})
            .Get();
    };
    // Quadrants clockwise from the upper right, as the pictures are drawn.
    RadioGroup1 = group("RadioGroup1", "1st QUADRANT", {376, 16, 208, 124}, "Superelliptical (S)");
    RadioGroup2 = group("RadioGroup2", "2nd QUADRANT", {376, 160, 208, 124}, "Super elliptical (S)");
    RadioGroup3 = group("RadioGroup3", "3rd QUADRANT", {16, 160, 208, 124}, "Super elliptical (S)");
    RadioGroup4 = group("RadioGroup4", "4th QUADRANT", {16, 16, 208, 124}, "Super elliptical (S)");
    // The corner is derived from the picture size so that the point where the four pictures meet
    // lies at (300, 150), between the left and right groups.
    const int px = 300 - AperturePictureSize, py = 150 - AperturePictureSize;
    MakeAperturePictures(*this, this, px, py, Images);
    Label5 = b.Label("Label5", "Left", {px - 44, py + AperturePictureSize - 10, 40, 20});
    Label6 = b.Label("Label6", "Right", {px + 2 * AperturePictureSize + 6, py + AperturePictureSize - 10, 44, 20});
    Label7 = b.Label("Label7", "Upper", {px + AperturePictureSize - 20, py - 24, 44, 20});
    Label8 = b.Label("Label8", "Lower", {px + AperturePictureSize - 20, py + 2 * AperturePictureSize + 4, 44, 20});
    GroupBox1 = b.GroupBox("GroupBox1", "NOTES:", {16, 300, 568, 164});
    auto g = b.Inside(GroupBox1);
    g.Label("Label1",
            "- Chambers can be entered directly into spreadsheet by typing the code letters in the order of the "
            "quadrants (clockwise) e.g. EERR.",
            {10, 20, 548, 36});
    g.Label("Label2", "- Chamber is placed symmetrically between, left, right, upper and lower limits.",
            {10, 58, 548, 20});
    g.Label("Label3",
            "- Although the program refers to a vacuum chamber, it is more strictly the BOUNDARYon which particles "
            "are LOST.",
            {10, 82, 548, 36});
    g.Label("Label4", "- More sophisticated boundary shapes are possible via 'collimators' and 'apertures'.  [NOT "
                      "INSTALLED].",
            {10, 120, 548, 36});
    OKBtn = b.Button("OKBtn", "Apply", {180, 476, 100, 30}).Default().OnClick(this, &TVacFormDlg::Click_Apply);
    CancelBtn = b.Button("CancelBtn", "Cancel", {320, 476, 100, 30}, mrCancel).Cancel();
    // The groups have to exist by now, as Group returns the pointers assigned above.
    for (int q = 1; q <= 4; ++q) Group(q)->OnClick = [this](TObject* s) { Click_Quadrant(s); };
    OnShow = [this](TObject* s) { OnShow_VacForm(s); };
}

TRadioGroup* TVacFormDlg::Group(int q) const {
    switch (q) {
        case 1: return RadioGroup1;
        case 2: return RadioGroup2;
        case 3: return RadioGroup3;
        default: return RadioGroup4;
    }
}

// Returns a reference, so that Click_Apply can assign to the letter of a quadrant as well as read
// it.
char& TVacFormDlg::Letter(int q) {
    switch (q) {
        case 1: return Shape1;
        case 2: return Shape2;
        case 3: return Shape3;
        default: return Shape4;
    }
}

void TVacFormDlg::ShowPictures() {
    char letters[4];
    for (int q = 1; q <= 4; ++q) {
        const int k = Group(q)->ItemIndex();
        // A quadrant without a mark is passed on as a blank, since -1 cannot index Order.
        letters[q - 1] = k >= 0 ? Order[k] : ' ';
    }
    ShowAperturePictures(Images, letters);
}

void TVacFormDlg::OnShow_VacForm(TObject*) {
    // A position within the lattice replaces the letters handed over by the caller; with 0 they
    // are kept.
    if (SourceIndex >= 1 && SourceIndex <= MaxPositions) {
        Shape1 = ChamberShape1[SourceIndex];
        Shape2 = ChamberShape2[SourceIndex];
        Shape3 = ChamberShape3[SourceIndex];
        Shape4 = ChamberShape4[SourceIndex];
    }
    for (int q = 1; q <= 4; ++q) Group(q)->SetItemIndex(ItemOf(Letter(q)));
    ShowPictures();
}

void TVacFormDlg::Click_Quadrant(TObject*) { ShowPictures(); }

void TVacFormDlg::Click_Apply(TObject*) {
    for (int q = 1; q <= 4; ++q) {
        const int k = Group(q)->ItemIndex();
        // A quadrant without a mark keeps its former letter, so an unknown letter passes through
        // "Apply" unchanged.
        if (k >= 0) Letter(q) = Order[k];
    }
    SetModalResult(mrOk);
}

void ExecVacFormDlg(TComponent* owner, int position, char& shape1, char& shape2, char& shape3, char& shape4,
                    int& modalResult) {
    auto dialog = MakeForm<TVacFormDlg>(owner);
    dialog->SourceIndex = position;
    dialog->Shape1 = shape1;
    dialog->Shape2 = shape2;
    dialog->Shape3 = shape3;
    dialog->Shape4 = shape4;
    modalResult = dialog->ShowModal();
    // The caller's letters are references and are written only after "Apply"; on any other result
    // they keep their values.
    if (modalResult != mrOk) return;
    shape1 = dialog->Shape1;
    shape2 = dialog->Shape2;
    shape3 = dialog->Shape3;
    shape4 = dialog->Shape4;
}

}  // namespace latticor
