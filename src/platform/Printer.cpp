// The printer over Qt's print support: a QPrinter with one painter for the whole job, so that every canvas
// operation of a page draws into the same job; PDF output where no printer exists or a file was chosen.
#include "platform/Printer.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "platform/Answers.h"
#include "platform/Dialogs.h"
#include "platform/FileAccess.h"
#include "platform/MessageBox.h"
#include "platform/QtBridge.h"

namespace latticor {

namespace {
// Resolution of the printer's pages and fonts [pixels per inch].
constexpr int PrintResolution = 300;

// The canvas target of a page: the job's painter, its state saved and restored around each operation.
class PrinterTarget : public detail::CanvasTarget {
public:
    explicit PrinterTarget(TPrinter::Impl& owner) : owner_(owner) {}
    QPaintDevice* Device() override;
    QPainter* Begin() override;
    void End(QPainter* p, const QRect&) override { p->restore(); }
    int Width() override;
    int Height() override;

private:
    TPrinter::Impl& owner_;
};
}  // namespace

struct TPrinter::Impl {
    QPrinter printer{QPrinter::HighResolution};
    std::unique_ptr<QPainter> painter;
    PrinterTarget target{*this};
    std::unique_ptr<TCanvas> canvas;
    bool aborted = false;
    int pages = 0;
    std::string pdfFile;  // the file of the running job

    QRect PageRect() const { return printer.pageLayout().fullRectPixels(printer.resolution()); }
    QRectF PageMm() const { return printer.pageLayout().fullRect(QPageLayout::Millimeter); }
};

namespace {
QPaintDevice* PrinterTarget::Device() { return &owner_.printer; }
QPainter* PrinterTarget::Begin() {
    if (!owner_.painter) throw std::runtime_error("The printer canvas is drawn on outside a print job.");
    owner_.painter->save();
    return owner_.painter.get();
}
int PrinterTarget::Width() { return owner_.PageRect().width(); }
int PrinterTarget::Height() { return owner_.PageRect().height(); }
}  // namespace

namespace {
// Why a PDF file cannot be created at path: the system's reason, 0 when it names none.
int PdfFileStatus(const std::string& path) {
    const bool existed = ::access(path.c_str(), F_OK) == 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return ErrnoOr(EIO);
    ::close(fd);
    if (!existed) ::unlink(path.c_str());
    return 0;
}
}  // namespace

TPrinter::TPrinter() : impl_(std::make_unique<Impl>()) {
    detail::EnsureApp();
    impl_->printer.setResolution(PrintResolution);
    impl_->printer.setFullPage(true);
    impl_->printer.setPageSize(QPageSize(QPageSize::A4));
    if (!PrintersAvailable()) impl_->printer.setOutputFormat(QPrinter::PdfFormat);
    impl_->canvas = std::make_unique<TCanvas>(&impl_->target);
}

TPrinter::~TPrinter() {
    if (impl_->painter) impl_->painter->end();
}

bool TPrinter::PrintersAvailable() {
    detail::EnsureApp();
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

void TPrinter::BeginDoc() {
    if (impl_->painter) throw std::runtime_error("A print job is already running.");
    Impl& m = *impl_;
    m.printer.setDocName(detail::ToQ(Title));
    if (PrintsToFile()) {
        if (OutputFileName.empty()) throw std::runtime_error("No printer and no PDF file chosen.");
        m.pdfFile = std::exchange(OutputFileName, std::string());
        LastFileName = m.pdfFile;
        m.printer.setOutputFormat(QPrinter::PdfFormat);
        m.printer.setOutputFileName(QString::fromLocal8Bit(m.pdfFile.c_str()));
    } else {
        m.printer.setOutputFormat(QPrinter::NativeFormat);
        m.printer.setOutputFileName(QString());
        m.pdfFile.clear();
    }
    // A read-only file, a folder or a device in the PDF file's place is kept and named with its reason.
    if (!m.pdfFile.empty())
        if (const int e = CheckReplaceable(m.pdfFile); e != 0)
            throw std::runtime_error(FileFailureText("Cannot start printing on PDF file", m.pdfFile, e));
    m.painter = std::make_unique<QPainter>();
    if (!m.painter->begin(&m.printer)) {
        m.painter.reset();
        if (m.pdfFile.empty()) throw std::runtime_error("Cannot start printing on " + PrinterName() + ".");
        throw std::runtime_error(
            FileFailureText("Cannot start printing on PDF file", m.pdfFile, PdfFileStatus(m.pdfFile)));
    }
    m.aborted = false;
    m.pages = 1;
    m.canvas->ClearTextLog();
    m.canvas->ClearDrawLog();
    m.canvas->MoveTo(0, 0);
}

void TPrinter::EndDoc() {
    if (!impl_->painter) return;
    impl_->painter->end();
    impl_->painter.reset();
}

void TPrinter::NewPage() {
    if (!impl_->painter) return;
    impl_->printer.newPage();
    ++impl_->pages;
}

void TPrinter::Abort() {
    Impl& m = *impl_;
    if (!m.painter) return;
    m.printer.abort();
    m.painter->end();
    m.painter.reset();
    m.aborted = true;
    if (!m.pdfFile.empty()) std::remove(m.pdfFile.c_str());
}

bool TPrinter::Printing() const { return impl_->painter != nullptr; }
bool TPrinter::Aborted() const { return impl_->aborted; }
int TPrinter::PageNumber() const { return impl_->pages; }
TCanvas& TPrinter::Canvas() { return *impl_->canvas; }
int TPrinter::PageWidth() const { return impl_->PageRect().width(); }
int TPrinter::PageHeight() const { return impl_->PageRect().height(); }
int TPrinter::PageWidthMm() const { return qRound(impl_->PageMm().width()); }
int TPrinter::PageHeightMm() const { return qRound(impl_->PageMm().height()); }
int TPrinter::PixelsPerInch() const { return impl_->printer.resolution(); }

TPrinterOrientation TPrinter::Orientation() const {
    return impl_->printer.pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
}
void TPrinter::SetOrientation(TPrinterOrientation o) {
    impl_->printer.setPageOrientation(o == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

bool TPrinter::PrintsToFile() const { return !OutputFileName.empty() || FileChosen || !PrintersAvailable(); }

std::string TPrinter::PrinterName() const {
    if (PrintsToFile()) return "PDF file";
    return detail::FromQ(impl_->printer.printerName());
}

TPrinter* Printer() {
    static TPrinter printer;
    return &printer;
}

std::string NextPdfFileName(const std::string& last) {
    if (last.empty()) return last;
    const std::size_t slash = last.find_last_of('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = last.find_last_of('.');
    if (dot == std::string::npos || dot <= nameAt) dot = last.size();
    std::string stem = last.substr(0, dot);
    const std::string extension = dot < last.size() ? last.substr(dot) : std::string(".pdf");
    long number = 1;
    const std::size_t dash = stem.find_last_of('-');
    if (dash != std::string::npos && dash >= nameAt && dash + 1 < stem.size() && stem.size() - dash <= 7 &&
        stem.find_first_not_of("0123456789", dash + 1) == std::string::npos) {
        number = std::stol(stem.substr(dash + 1));
        stem.resize(dash);
    }
    std::string name;
    do name = stem + "-" + std::to_string(++number) + extension;
    while (::access(name.c_str(), F_OK) == 0);
    return name;
}

bool StartPrintJob(TComponent* owner, const std::string& title) {
    TPrinter& printer = *Printer();
    if (printer.PrintsToFile() && printer.OutputFileName.empty()) {
        TPrintDialog dialog(owner);
        if (!dialog.Execute()) return false;
    }
    printer.Title = title;
    try {
        printer.BeginDoc();
    } catch (const std::exception& e) {
        MessageBox(e.what(), "ERROR", MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

namespace {
constexpr const char* PdfDialogTitle = "PRINT TO PDF FILE";

// The PDF file that the user names for the next job: a test's answer to the print dialog, else the save
// dialog, which proposes proposal. False when the dialog was refused.
bool AskPdfFile(TComponent* owner, const char* what, const std::string& proposal, std::string& file) {
    bool ok = false;
    if (detail::ScriptedAnswers* s = detail::CurrentAnswers()) {
        if (s->TakePrintAnswer(ok, file)) return ok;
        // Where a printer exists, the print dialog is not a file dialog that a file answer could take.
        if (TPrinter::PrintersAvailable()) throw UnansweredDialog(std::string(what) + " shown with no answer left");
    }
    TSaveDialog d(owner);
    // ChoosePdfFile asks before a replace, for the dialog's name and a test's answer alike.
    d.Options &= ~unsigned(ofOverwritePrompt);
    d.Title = PdfDialogTitle;
    d.Filter = "PDF files (*.pdf)|*.pdf|All files (*.*)|*.*";
    d.DefaultExt = "pdf";
    d.FileName = proposal;
    if (!d.Execute()) return false;
    file = d.FileName;
    return true;
}

// Asks for the PDF file of the next job, proposing a new name beside the last one, until the user names a file
// that does not exist or agrees to replace the one that does; true when a file was chosen.
bool ChoosePdfFile(TComponent* owner, const char* what) {
    TPrinter& printer = *Printer();
    std::string proposal = NextPdfFileName(printer.LastFileName);
    for (;;) {
        std::string file;
        if (!AskPdfFile(owner, what, proposal, file)) return false;
        if (MayReplaceFile(file, PdfDialogTitle, "the printed pages")) {
            printer.OutputFileName = file;
            return true;
        }
        proposal = file;
    }
}

bool RunPrintDialog(TComponent* owner, const char* what, bool setup) {
    if (!detail::CurrentAnswers() && detail::NobodyToAnswer())
        throw UnansweredDialog(std::string(what) + " shown with nobody to answer it");
    if (detail::CurrentAnswers() || !TPrinter::PrintersAvailable()) return ChoosePdfFile(owner, what);
    TPrinter& p = *Printer();
    QPrinter& printer = p.Internal()->printer;
    if (p.PrintsToFile())
        printer.setOutputFileName(QString::fromLocal8Bit(NextPdfFileName(p.LastFileName).c_str()));
    const detail::KeyboardReturns back;
    QPrintDialog d(&printer, back.Opener());
    if (setup) d.setOptions(QAbstractPrintDialog::PrintToFile);
    if (d.exec() != QDialog::Accepted) return false;
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
    p.FileChosen = toFile;
    p.OutputFileName = toFile ? std::string(printer.outputFileName().toLocal8Bit().constData()) : std::string();
    return true;
}
}  // namespace

bool TPrintDialog::Execute() { return RunPrintDialog(Owner(), "print dialog", false); }
bool TPrinterSetupDialog::Execute() { return RunPrintDialog(Owner(), "printer set-up dialog", true); }

}  // namespace latticor
