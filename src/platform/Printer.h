// The printer: one print job at a time on the chosen printer, or in a PDF file where no printer exists (or
// where the user chose one), with its page size in pixels and millimetres, the font resolution and the
// orientation; the canvas of a page draws exactly as a paint box's canvas. The print and printer set-up
// dialogs choose the printer or the PDF file; tests answer them like the file dialogs.
#pragma once

#include <memory>
#include <string>

#include "platform/Canvas.h"
#include "platform/Forms.h"

namespace latticor {

enum TPrinterOrientation { poPortrait, poLandscape };

class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // Starts a job on the first page; the canvas draws on the page until EndDoc. Throws std::runtime_error
    // when the printer or the PDF file cannot be opened.
    void BeginDoc();
    // Finishes the job (the PDF file is complete when it returns).
    void EndDoc();
    // Ends the page and starts the next one.
    void NewPage();
    // Ends the job without printing it; a PDF file begun by the job is removed.
    void Abort();
    bool Printing() const;
    bool Aborted() const;
    // Pages begun by the present (or last) job.
    int PageNumber() const;

    // The canvas of the page (usable between BeginDoc and EndDoc).
    TCanvas& Canvas();
    // The page in device pixels and in millimetres, and the pixels per inch of the printer's fonts.
    int PageWidth() const;
    int PageHeight() const;
    int PageWidthMm() const;
    int PageHeightMm() const;
    int PixelsPerInch() const;
    TPrinterOrientation Orientation() const;
    void SetOrientation(TPrinterOrientation o);

    // The job's title, and the PDF file that the job writes (empty: the chosen printer).
    std::string Title;
    std::string OutputFileName;
    // The printer chosen, or "PDF file".
    std::string PrinterName() const;
    // True when the system knows at least one printer.
    static bool PrintersAvailable();

    // Layer internals.
    struct Impl;
    Impl* Internal() const { return impl_.get(); }

private:
    std::unique_ptr<Impl> impl_;
};

// The program's printer.
TPrinter* Printer();

// The print dialog: chooses the printer (or, where there is none, the PDF file that printing writes) and
// returns true when the user asked to print. Tests answer it with the PDF file name through
// testing::Session::AnswerPrintDialog (or AnswerFileDialog) or refuse it with CancelPrintDialog.
class TPrintDialog : public TComponent {
public:
    explicit TPrintDialog(TComponent* owner) : TComponent(owner) {}
    bool Execute();
};

// The printer set-up dialog: printer (or PDF file) and page orientation; answered from tests like the print
// dialog.
class TPrinterSetupDialog : public TComponent {
public:
    explicit TPrinterSetupDialog(TComponent* owner) : TComponent(owner) {}
    bool Execute();
};

}  // namespace latticor
