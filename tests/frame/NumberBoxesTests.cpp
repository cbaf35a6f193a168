// Numbers in the output boxes of a dialog built as the program's are: every kind of box shows each extreme value
// whole, measured in its own font, and the text reads as the value to the digits it keeps.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "platform/Grids.h"
#include "platform/Testing.h"
#include "shell/NumberBoxes.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

class TOutputsDlg : public TForm {
public:
    TEdit* Edit1;
    TStaticText *Bounded, *Framed;
    TLabel *Wrapped, *Single;
    TStringGrid* Grid;

    explicit TOutputsDlg(TComponent* owner) : TForm(owner) {
        TFormBuilder b(*this, "OutputsDlg", "OUTPUTS", 500, 300);
        Edit1 = b.Edit("Edit1", {10, 10, 100, 22});
        Bounded = b.StaticText("Bounded", "", {10, 40, 90, 20});
        Framed = b.StaticText("Framed", "", {10, 70, 90, 20}).Border(sbsSunken);
        Wrapped = b.Label("Wrapped", "", {10, 100, 160, 36});
        Single = b.Label("Single", "", {10, 140, 220, 18});
        Single->SetWordWrap(false);
        Grid = new TStringGrid(this, this);
        Grid->SetBounds(250, 10, 240, 100);
        Grid->SetColCount(3);
        Grid->SetColWidth(1, 80);
    }
};

// The characters of a text in a box of this width: they fit, blanks included.
bool FitsIn(const TControl& box, const std::string& text, int room) {
    return testing::TextWidth(box.Font(), text) <= room;
}

TEST(NumberBoxesTest, EveryKindOfBoxShowsExtremeValuesWholeAndAsTheirValue) {
    testing::Session session;
    auto d = MakeForm<TOutputsDlg>(nullptr);
    d->Show();
    const double values[] = {1e300, -1.630540150e300, -1e-300, 0.0, -9.87654321e17, 82585666309.145340};
    for (const double v : values) {
        SCOPED_TRACE(FloatToStr(v));
        const std::string fixed = StrFixed(v, 12, 6);
        ShowNumber(d->Edit1, v, fixed);
        ShowNumber(d->Bounded, v, fixed);
        ShowNumber(d->Framed, v, fixed);
        ShowNumber(d->Wrapped, v, fixed, "Energy loss [keV] = ");
        ShowNumber(d->Single, v, fixed, "Step [m] = ", " (entry)");
        ShowNumberInCell(d->Grid, 1, 1, v, fixed);
        // The rooms as the layer draws each kind: an edit keeps its frame, its margins and the cursor (10 pixels
        // at most), a sunken frame a pixel on each side, a grid cell two pixels on each side.
        const struct {
            const TControl* box;
            std::string text, number;
            int room;
        } shown[] = {{d->Edit1, d->Edit1->Text(), d->Edit1->Text(), d->Edit1->Width() - 10},
                     {d->Bounded, d->Bounded->Caption(), d->Bounded->Caption(), d->Bounded->Width()},
                     {d->Framed, d->Framed->Caption(), d->Framed->Caption(), d->Framed->Width() - 2},
                     {d->Wrapped, d->Wrapped->Caption(), d->Wrapped->Caption().substr(20), d->Wrapped->Width()},
                     {d->Single, d->Single->Caption(), d->Single->Caption().substr(11), d->Single->Width()},
                     {d->Grid, d->Grid->Cell(1, 1), d->Grid->Cell(1, 1), 80 - 4}};
        for (const auto& s : shown) {
            SCOPED_TRACE(s.box->Name() + " \"" + s.text + "\"");
            // A wrapped label may break before the number; the number's own characters stay on their line.
            EXPECT_TRUE(FitsIn(*s.box, s.box == d->Wrapped ? Trim(s.number) : s.text, s.room));
            const std::string number = s.box == d->Single ? s.number.substr(0, s.number.size() - 8) : s.number;
            double read = 0;
            int error = 0;
            ASSERT_TRUE(ValDouble(number, read, error)) << "a number, not a cut digit string";
            // Four significant digits at least in a box of 12 characters or more; six decimals round what is below.
            EXPECT_NEAR(read, v, std::max(5e-4 * std::fabs(v), 5e-7));
        }
    }
    EXPECT_EQ(d->Single->Caption().substr(0, 11), "Step [m] = ") << "the text around the number stays";
}

}  // namespace
}  // namespace latticor
