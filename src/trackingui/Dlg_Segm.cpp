// The slow-extracted beam segment dialog.
#include "trackingui/Dlg_Segm.h"

#include <string>
#include <vector>

#include "core/Layout.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"

namespace latticor {

// Edits the four corners of a horizontal phase-space segment and a vertical beam centre.
// ExecSegment_Dlg copies the caller's values into the form and takes them back on mrOk. In
// between, OnShow_Segment fills the ten boxes, and OnClick_OK reads them and passes the corners
// through CanonicalCorners, so the user may type the points in any order and the caller still gets
// them as upper-left, lower-left, upper-right, lower-right.
TSegmentCorners CanonicalCorners(const TSegmentCorners& rows) {
    std::vector<std::array<double, 2>> rest(rows.begin(), rows.end());
    auto takeSmallest = [&rest] {
        std::size_t best = 0;
        for (std::size_t k = 1; k < rest.size(); ++k)
            if (rest[k][0] < rest[best][0]) best = k;
        const auto p = rest[best];
        // Removing the point lets the second call find the next smallest x and leaves the two
        // right-hand points in rest.
        rest.erase(rest.begin() + static_cast<long>(best));
        return p;
    };
    const auto l1 = takeSmallest(), l2 = takeSmallest();
    auto r1 = rest[0], r2 = rest[1];
    // This order matters when both slopes are equal: the comparison for c[2] then fails and picks
    // r2, so the point of larger x becomes the upper corner.
    if (r2[0] < r1[0]) std::swap(r1, r2);
    TSegmentCorners c;
    // Rows (0.02, 0.001), (0.01, -0.001), (0.02, -0.001), (0.01, 0.001) give l1 = (0.01, -0.001)
    // and l2 = (0.01, 0.001). The larger slope belongs to l2, so it goes to c[0] and l1 to c[1];
    // the right pair keeps its order.
    c[0] = l1[1] > l2[1] ? l1 : l2;
    c[1] = l1[1] > l2[1] ? l2 : l1;
    c[2] = r1[1] > r2[1] ? r1 : r2;
    c[3] = r1[1] > r2[1] ? r2 : r1;
    return c;
}

TSegment_Dlg::TSegment_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "Segment_Dlg", "SLOW-EXTRACTED  BEAM  SEGMENT", 560, 330);
    Heading = b.Label("Heading", "PLEASE ENTER REAL-SPACE VALUES", {10, 8, 540, 20}).Alignment(taCenter);
    b.Label("Note1", "Horizontal phase space: Interpreted as a uniformly filled rectangle  known as the 'bar of charge'",
            {10, 30, 540, 20});
    const char* corners[4] = {"Upper-left corner", "Lower-left corner", "Upper-right corner", "Lower-right corner"};
    b.Label("x [m]", 250, 54);
    b.Label("x' [rad]", 390, 54);
    for (int k = 0; k < 4; ++k) {
        b.Label(corners[k], 10, 78 + 30 * k);
        // Row k holds x in box 2k + 1 and x' in box 2k + 2, so the third row, k = 2, uses Edit5
        // and Edit6.
        Edit[2 * k + 1] = b.Edit("Edit" + std::to_string(2 * k + 1), {210, 74 + 30 * k, 120, 24});
        Edit[2 * k + 2] = b.Edit("Edit" + std::to_string(2 * k + 2), {350, 74 + 30 * k, 120, 24});
    }
    b.Label("Note2", "Vertical phase space: an ellipse about the centre entered below", {10, 200, 540, 20});
    b.Label("Vertical beam centre z [m] =", 10, 228);
    Edit[9] = b.Edit("Edit9", {210, 224, 120, 24});
    b.Label("Vertical beam centre z' [rad] =", 10, 258);
    Edit[10] = b.Edit("Edit10", {210, 254, 120, 24});
    OKBtn = b.Button("OKBtn", "OK", {350, 292, 90, 28}).Default().OnClick(this, &TSegment_Dlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {456, 292, 90, 28}, mrCancel).Cancel();
    b.At(GraphUnit200 + GraphUnit100 - 2 * GraphUnit4, GraphUnit100 + GraphUnit40 - 2 * GraphUnit4);
    OnShow = [this](TObject*) { OnShow_Segment(); };
}

void TSegment_Dlg::OnShow_Segment() {
    // The flag changes just this heading; the numbers are shown and stored as they are, without
    // conversion.
    Heading->SetCaption(Normalised ? "PLEASE ENTER NORMALISED VALUES" : "PLEASE ENTER REAL-SPACE VALUES");
    for (int k = 0; k < 4; ++k) {
        Edit[2 * k + 1]->ShowValue(Corners[k][0], StrFixed(Corners[k][0], 12, 4));
        // Slopes of 1e-5 rad and below are usual: seven decimals keep them through an unchanged OK.
        Edit[2 * k + 2]->ShowValue(Corners[k][1], StrFixed(Corners[k][1], 12, 7));
    }
    Edit[9]->ShowValue(Z, StrFixed(Z, 12, 4));
    Edit[10]->ShowValue(ZP, StrFixed(ZP, 12, 5));
}

void TSegment_Dlg::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    TSegmentCorners rows{};
    for (int k = 0; k < 4; ++k) {
        rows[k][0] = in.Real(Edit[2 * k + 1]);
        rows[k][1] = in.Real(Edit[2 * k + 2]);
    }
    const double z = in.Real(Edit[9]), zp = in.Real(Edit[10]);
    // All ten boxes must pass before anything is stored.
    if (!in.Passed()) return;
    Corners = CanonicalCorners(rows);
    Z = z;
    ZP = zp;
    SetModalResult(mrOk);
}

void ExecSegment_Dlg(TComponent* owner, bool normalised, bool injection, TSegmentCorners& corners, double& z,
                     double& zp, int& result) {
    auto d = MakeForm<TSegment_Dlg>(owner);
    d->Normalised = normalised;
    d->Injection = injection;
    d->Corners = corners;
    d->Z = z;
    d->ZP = zp;
    result = d->ShowModal();
    if (result == mrOk) {
        corners = d->Corners;
        z = d->Z;
        zp = d->ZP;
    }
}

}  // namespace latticor
