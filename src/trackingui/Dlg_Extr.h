// The result form of the third-order separatrix search: the resonance, the waiting beam's emittance and the
// spiral steps, positions and angles of the extracted beam on and off resonance at the electrostatic septum,
// with its text block for the clipboard and the notebook. Also the read-out rows it shares with the gap form.
#pragma once

#include <array>
#include <string>

#include "platform/Controls.h"
#include "platform/FormBuilder.h"
#include "platform/Forms.h"
#include "platform/Strings.h"

namespace latticor {

struct TSeparatrixSearch;

class TExtr3rdOrder_Dlg : public TForm {
public:
    explicit TExtr3rdOrder_Dlg(TComponent* owner);

    std::array<TStaticText*, 19> StaticText{};  // StaticText[1] .. StaticText[18]; 8 and 14 do not exist
    TButton *OKBtn, *ClipboardBtn, *NotebookBtn;

    // The text block of the shown results.
    TStringList TextBlock() const;
    void OnClick_CopyToClipBoard(TObject* sender);
    void OnClick_CopyToNotebook(TObject* sender);
};

// Writes the results of a search into the form, as Str(:10:6); the fixed point is pair 1 of ResultPairsX. The
// fields of a side whose spiral step is a sentinel (-9999.0, -8888.0) show "**********".
void FillExtr3rdOrder(TExtr3rdOrder_Dlg& d, const TSeparatrixSearch& r);
// Creates the form, fills it from the search, shows it modally and frees it.
void ShowExtr3rdOrder_Dlg(TComponent* owner, const TSeparatrixSearch& r);

// A read-out row: the label at top and one static text, or two joined by "to".
void MakeReadoutRow(TFormBuilder& b, const std::string& label, int top, TStaticText*& first,
                    TStaticText** second = nullptr);
// The block line of a row: label, blank, text (blank, "to", blank, second text).
std::string ReadoutLine(const std::string& label, const TStaticText* first, const TStaticText* second = nullptr);
// The place of the separatrix read-outs, beside the right panel of the map window.
void PlaceSeparatrixOutput(TFormBuilder& b);

}  // namespace latticor
