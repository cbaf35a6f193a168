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

#include <fcntl.h>
#include <unistd.h>

#include "platform/Answers.h"
#include "platform/Dialogs.h"
#include "platform/FileAccess.h"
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
    if (!OutputFileName.empty() || !PrintersAvailable()) {
        if (OutputFileName.empty()) throw std::runtime_error("No printer and no PDF file chosen.");
        m.printer.setOutputFormat(QPrinter::PdfFormat);
        m.printer.setOutputFileName(QString::fromLocal8Bit(OutputFileName.c_str()));
        m.pdfFile = OutputFileName;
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

std::string TPrinter::PrinterName() const {
    if (!OutputFileName.empty() || !PrintersAvailable()) return "PDF file";
    return detail::FromQ(impl_->printer.printerName());
}

TPrinter* Printer() {
    static TPrinter printer;
    return &printer;
}

namespace {
// Asks for the PDF file that printing writes; true when one was chosen.
bool ChoosePdfFile(TComponent* owner) {
    TSaveDialog d(owner);
    d.Title = "PRINT TO PDF FILE";
    d.Filter = "PDF files (*.pdf)|*.pdf|All files (*.*)|*.*";
    d.DefaultExt = "pdf";
    d.FileName = Printer()->OutputFileName;
    if (!d.Execute()) return false;
    Printer()->OutputFileName = d.FileName;
    return true;
}

// A test's answer to a print or set-up dialog; false when the dialog was refused.
bool TestAnswer(const char* what) {
    detail::ScriptedAnswers* s = detail::CurrentAnswers();
    bool ok = false;
    std::string file;
    if (!s->TakePrintAnswer(ok, file)) throw UnansweredDialog(std::string(what) + " shown with no answer left");
    if (ok) Printer()->OutputFileName = file;
    return ok;
}

bool RunPrintDialog(TComponent* owner, const char* what, bool setup) {
    if (detail::CurrentAnswers()) return TestAnswer(what);
    if (detail::NobodyToAnswer()) throw UnansweredDialog(std::string(what) + " shown with nobody to answer it");
    if (!TPrinter::PrintersAvailable()) return ChoosePdfFile(owner);
    QPrinter& printer = Printer()->Internal()->printer;
    QPrintDialog d(&printer, QApplication::activeWindow());
    if (setup) d.setOptions(QAbstractPrintDialog::PrintToFile);
    if (d.exec() != QDialog::Accepted) return false;
    Printer()->OutputFileName = printer.outputFormat() == QPrinter::PdfFormat
                                    ? std::string(printer.outputFileName().toLocal8Bit().constData())
                                    : std::string();
    return true;
}
}  // namespace

bool TPrintDialog::Execute() { return RunPrintDialog(Owner(), "print dialog", false); }
bool TPrinterSetupDialog::Execute() { return RunPrintDialog(Owner(), "printer set-up dialog", true); }

}  // namespace latticor
