// The printer: one print job at a time on the chosen printer, or in a PDF file where no printer exists (or
// where the user chose one), with its page size in pixels and millimetres, the font resolution and the
// orientation; the canvas of a page draws exactly as a paint box's canvas. The print and printer set-up
// dialogs choose the printer or the PDF file; every job into a file has its file named anew, and a file that
// exists is replaced only when the user says so. Tests answer the dialogs like the file dialogs.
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

    // Starts a job on the first page; the canvas draws on the page until EndDoc. A job into a PDF file takes
    // OutputFileName (which is empty again afterwards, so that the next job into a file is named anew) and
    // keeps it as LastFileName. Throws std::runtime_error when the printer or the PDF file cannot be opened.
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

    // The job's title, the PDF file that the next job writes (empty: the chosen printer, or a file still to be
    // named), and the PDF file of the last job.
    std::string Title;
    std::string OutputFileName;
    std::string LastFileName;
    // The print or set-up dialog chose printing into a file over the system's printers.
    bool FileChosen = false;
    // Whether the next job goes into a PDF file: where no printer exists, or where a file was chosen.
    bool PrintsToFile() const;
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

// A name for the next PDF file beside last: its stem numbered on ("plot.pdf" gives "plot-2.pdf", "plot-2.pdf"
// gives "plot-3.pdf"), the first number whose file does not exist; empty when last is.
std::string NextPdfFileName(const std::string& last);

// Starts a print job titled title on the program's printer (the canvas draws its first page); a job into a
// PDF file that has no file named yet asks for it with the print dialog first. A job that cannot start is
// reported under "ERROR"; false then and when the dialog was refused.
bool StartPrintJob(TComponent* owner, const std::string& title);

// The print dialog: chooses the printer (or, where there is none, the PDF file that printing writes, proposing
// a new name beside the last one and asking before a file that exists is replaced) and returns true when the
// user asked to print. Tests answer it with the PDF file name through testing::Session::AnswerPrintDialog or
// AnswerFileDialog (which sees the proposed name) or refuse it with CancelPrintDialog.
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
