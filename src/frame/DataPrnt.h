// Printing the current table of a working window: the dialog that chooses the rows, the pages of seven data
// columns, the summary box and the element families, and the page-by-page print with header, grid, index
// columns, column heads, the table's own row painter and the summary box on a page of its own.
#pragma once

#include <initializer_list>

#include <array>
#include <string>

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

// Pages A..F of the table print and the summary page.
inline std::array<bool, 6> PrintPages{true, false, false, false, false, false};
inline bool PrintSummary = false;

class TDataPrintDlg : public TForm {
public:
    explicit TDataPrintDlg(TComponent* owner);
    TEdit *Edit1, *Edit2;
    TStaticText* StaticText1;
    std::array<TCheckBox*, 6> CBPage{};  // CBA .. CBF
    std::array<TLabel*, 6> PageLabel{};
    TCheckBox* CBS;
    std::array<TCheckBox*, 15> CB{};  // CB0 .. CB14
    TButton *OKBtn, *CancelBtn, *PageBtn, *PrinterBtn;
    int FirstLine = 1, LastLine = 1;

    void OK_Click(TObject*);
    // Sets the table page layout from the printer page.
    void SetTablePrintLayout();
    // Prints the chosen pages of rows FirstLine .. LastLine and the summary page.
    void PrintTable();
    void PrintPageHeader(const std::string& pageText);
    void PrintPageGrid(int y1, int y2);
    void PrintIndexHeaders();
    void PrintColumnHeaders(int offset);
};

int ExecDataPrintDlg(TComponent* window);
// "Print display...": the print dialog for the table shown, refused under "STOP" when no table is shown or the
// table is one of noTable (with table 0 and below).
void PrintShownTable(TComponent* window, std::initializer_list<int> noTable = {14, 15});

// Prints text lines on pages of the printer with the given document title (the notebook's print).
void PrintTextLines(TComponent* owner, const std::vector<std::string>& lines, const std::string& title);

}  // namespace latticor
