// The six dialogs of random and systematic kick errors (dipole, quadrupole, skew quadrupole). One form class
// serves them all: each dialog is a list of rows (section heads, remarks, number and name fields) that builds the
// form, the reloadable text block of the notebook and the checks of "Add errors" alike, so that the block's
// lines and the load from the notebook can never drift apart.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

// What "Add errors" checks on a number field beyond being a plain number.
// Tilt: magnitude at most 0.25 rad; Angle: the same for misalignment angles; Fraction: at most 1; Phase: at most
// pi (1008).
enum class ErrorFieldCheck { Number, Tilt, Fraction, Angle, Phase };

struct TErrorRow {
    enum Kind { Head, Remark, Number, Name, FormNote } kind;  // FormNote: in the form only
    std::string formText;   // the label in the form (a head's box title)
    std::string blockText;  // the label in the text block (a head's or remark's whole line)
    std::string prefix;     // "Horiz. " or "Vert. " before the block label of a pair, else ""
    ErrorFieldCheck check = ErrorFieldCheck::Number;
    double* value = nullptr;     // number rows: the field of Settings that stores it
    TUnitName* name = nullptr;   // name rows
    bool sameRow = false;        // the vertical member of a pair, beside the horizontal one
};

class TKickErrorDlg : public TForm {
public:
    // random: with the distribution choice and Cut; title: the block's title line; rows in form order.
    TKickErrorDlg(TComponent* owner, std::string name, std::string caption, bool random, double* cut,
                  std::string title, std::vector<TErrorRow> rows, std::vector<std::string> notes,
                  std::string entryCode = "", std::string addCaption = "Add errors", std::string nameDefault = "");

    TRadioGroup* RadioGroup1 = nullptr;  // random dialogs only
    TLabel* SigmaLabel = nullptr;
    TEdit* SigmaEdit = nullptr;
    std::vector<TEdit*> Fields;  // one per number or name row, in row order
    TButton* AddBtn = nullptr;
    TButton* CancelBtn = nullptr;
    TButton* ClipboardBtn = nullptr;
    TButton* NotebookBtn = nullptr;
    TButton* LoadBtn = nullptr;
    TEdit* StampEdit = nullptr;
    std::string EntryCode;  // random dialogs: "TS" shows the stored values

    // The field of the row whose form label (and prefix) is given; nullptr when there is none.
    TEdit* Field(const std::string& formText, const std::string& prefix = "") const;

    void OnCreate_Dlg(TObject* sender);
    void OnClick_RadioG1(TObject* sender);
    void OnClick_AddErrors(TObject* sender);
    void OnClick_CopyToClipBoard(TObject* sender);
    void OnClick_CopyToNotebook(TObject* sender);
    void OnClick_LoadFromNotebook(TObject* sender);

    // The text block of the fields as they stand; its first line is the time stamp.
    std::vector<std::string> BuildNotebookBlock() const;

private:
    bool random_;
    double* cut_;
    std::string title_;
    std::vector<TErrorRow> rows_;
    std::vector<int> fieldOfRow_;  // index into Fields, or -1
    std::string nameDefault_;
};

void ExecRandomDipDlg(TComponent* window, const std::string& entryCode, int& result);
void ExecSystemDipDlg(TComponent* window, int& result);
void ExecRandomQuDlg(TComponent* window, const std::string& entryCode, int& result);
void ExecSystemQuDlg(TComponent* window, int& result);
void ExecRandomSkDlg(TComponent* window, const std::string& entryCode, int& result);
void ExecSystemSkDlg(TComponent* window, int& result);
// The misalignment pair ("Add misalignments"), for the misalignment window.
void ExecRandomMisAlgnDlg(TComponent* window, const std::string& entryCode, int& result);
void ExecSystemMisAlgnDlg(TComponent* window, int& result);

// The dialog of a launcher, made but not shown (tests and the launchers).
std::unique_ptr<TKickErrorDlg> MakeRandomDipDlg(TComponent* window, const std::string& entryCode);
std::unique_ptr<TKickErrorDlg> MakeSystemDipDlg(TComponent* window);
std::unique_ptr<TKickErrorDlg> MakeRandomQuDlg(TComponent* window, const std::string& entryCode);
std::unique_ptr<TKickErrorDlg> MakeSystemQuDlg(TComponent* window);
std::unique_ptr<TKickErrorDlg> MakeRandomSkDlg(TComponent* window, const std::string& entryCode);
std::unique_ptr<TKickErrorDlg> MakeSystemSkDlg(TComponent* window);
std::unique_ptr<TKickErrorDlg> MakeRandomMisAlgnDlg(TComponent* window, const std::string& entryCode);
std::unique_ptr<TKickErrorDlg> MakeSystemMisAlgnDlg(TComponent* window);

}  // namespace latticor
