// Canvas drawing with QPainter on any paint device, with the framework's pixel geometry, and bitmaps.
#include "platform/Canvas.h"

#include <QBuffer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainterPath>

#include <stdexcept>

#include "platform/FileSave.h"
#include "platform/QtBridge.h"

namespace latticor {

using detail::CanvasTarget;
using detail::ToQColor;

namespace {
// The pixels a shape drawn with a pen of width pen may touch around its outline r.
QRect Around(const QRect& r, int pen) {
    const int m = std::max(pen, 1) / 2 + 2;
    return r.normalized().adjusted(-m, -m, m, m);
}
QRect Spanning(int x1, int y1, int x2, int y2) { return QRect(QPoint(x1, y1), QPoint(x2, y2)).normalized(); }

// One drawing operation within area: a painter set up with the canvas's pen, brush and raster operation.
class Op {
public:
    Op(CanvasTarget* t, const TRect& clip, const TPen& pen, const TBrush& brush, bool usePen, bool useBrush,
       const QRect& area)
        : t_(t), area_(area) {
        p_ = t_->Begin();
        p_->setRenderHint(QPainter::Antialiasing, false);
        if (!clip.IsEmpty()) p_->setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()));
        switch (pen.Mode()) {
            case pmXor: p_->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
            case pmNotXor: p_->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination); break;
            case pmNot: p_->setCompositionMode(QPainter::RasterOp_NotDestination); break;
            default: break;
        }
        TColor penColor = pen.Mode() == pmBlack ? clBlack : pen.Mode() == pmWhite ? clWhite : pen.Color();
        if (usePen && pen.Style() != psClear) {
            QPen qp(ToQColor(penColor));
            if (pen.Width() <= 1) {
                qp.setWidth(0);  // one pixel; flat caps leave out a line's last pixel, as the framework does
                qp.setCapStyle(Qt::FlatCap);
                switch (pen.Style()) {
                    case psDash: qp.setStyle(Qt::DashLine); break;
                    case psDot: qp.setStyle(Qt::DotLine); break;
                    case psDashDot: qp.setStyle(Qt::DashDotLine); break;
                    case psDashDotDot: qp.setStyle(Qt::DashDotDotLine); break;
                    default: qp.setStyle(Qt::SolidLine); break;
                }
            } else {
                qp.setWidth(pen.Width());
                qp.setCapStyle(Qt::RoundCap);
                qp.setJoinStyle(Qt::RoundJoin);
            }
            p_->setPen(qp);
        } else {
            p_->setPen(Qt::NoPen);
        }
        if (useBrush && brush.Style() != bsClear) {
            Qt::BrushStyle bs = Qt::SolidPattern;
            switch (brush.Style()) {
                case bsHorizontal: bs = Qt::HorPattern; break;
                case bsVertical: bs = Qt::VerPattern; break;
                case bsFDiagonal: bs = Qt::BDiagPattern; break;
                case bsBDiagonal: bs = Qt::FDiagPattern; break;
                case bsCross: bs = Qt::CrossPattern; break;
                case bsDiagCross: bs = Qt::DiagCrossPattern; break;
                default: break;
            }
            p_->setBrush(QBrush(ToQColor(pen.Mode() == pmBlack ? clBlack : pen.Mode() == pmWhite ? clWhite : brush.Color()), bs));
        } else {
            p_->setBrush(Qt::NoBrush);
        }
    }
    ~Op() { t_->End(p_, area_); }
    QPainter* operator->() { return p_; }
    QPainter& P() { return *p_; }

private:
    CanvasTarget* t_;
    QRect area_;
    QPainter* p_;
};
}  // namespace

std::string ShownText(std::string_view text, const TFont& font) {
    detail::EnsureApp();
    return detail::DisplayText(text, font).toStdString();
}

std::string ResolvedFontFamily(const TFont& font) {
    detail::EnsureApp();
    return QFontInfo(detail::ToQFont(font)).family().toStdString();
}

int FontPixelSize(const TFont& font) {
    detail::EnsureApp();
    return detail::ToQFont(font).pixelSize();
}

TCanvas::TCanvas(CanvasTarget* target) : target_(target) {
    brush_.OnChange = [this] { bkOverride_ = 0; };
}

TCanvas::~TCanvas() = default;

int TCanvas::Width() const { return target_ ? target_->Width() : 0; }
int TCanvas::Height() const { return target_ ? target_->Height() : 0; }

void TCanvas::LineTo(int x, int y) {
    {
        Op op(target_, clip_, pen_, brush_, true, false, Around(Spanning(penPos_.X, penPos_.Y, x, y), pen_.Width()));
        if (penPos_.X != x || penPos_.Y != y) op->drawLine(penPos_.X, penPos_.Y, x, y);
    }
    LogDraw(dkLine, {penPos_, {x, y}});
    penPos_ = {x, y};
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
    if (points.size() < 2) return;
    QPolygon poly;
    for (const TPoint& p : points) poly << QPoint(p.X, p.Y);
    LogDraw(dkPolyline, points);
    Op op(target_, clip_, pen_, brush_, true, false, Around(poly.boundingRect(), pen_.Width()));
    op->drawPolyline(poly);
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
    if (points.size() < 2) return;
    QPolygon poly;
    for (const TPoint& p : points) poly << QPoint(p.X, p.Y);
    LogDraw(dkPolygon, points);
    Op op(target_, clip_, pen_, brush_, true, true, Around(poly.boundingRect(), pen_.Width()));
    op->drawPolygon(poly, Qt::OddEvenFill);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (x2 - x1 < 1 || y2 - y1 < 1) return;
    LogDraw(dkRectangle, {{x1, y1}, {x2, y2}});
    Op op(target_, clip_, pen_, brush_, true, true, Around(Spanning(x1, y1, x2, y2), pen_.Width()));
    QPen edge = op->pen();
    if (brush_.Style() != bsClear) {
        op->setPen(Qt::NoPen);
        op->drawRect(QRect(x1, y1, x2 - x1, y2 - y1));
    }
    if (pen_.Style() != psClear) {
        op->setPen(edge);
        op->setBrush(Qt::NoBrush);
        if (pen_.Width() <= 1) {
            op->drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
        } else {
            edge.setJoinStyle(Qt::MiterJoin);
            op->setPen(edge);
            double h = pen_.Width() / 2.0;
            op->drawRect(QRectF(x1 + h - 0.5, y1 + h - 0.5, x2 - x1 - 2 * h, y2 - y1 - 2 * h));
        }
    }
}

void TCanvas::FillRect(const TRect& r) {
    if (r.Width() <= 0 || r.Height() <= 0) return;
    LogDraw(dkFillRect, {{r.Left, r.Top}, {r.Right, r.Bottom}});
    Op op(target_, clip_, pen_, brush_, false, true, QRect(r.Left, r.Top, r.Width(), r.Height()));
    op->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (brush_.Style() != bsClear) op->drawRect(QRect(r.Left, r.Top, r.Width(), r.Height()));
}

void TCanvas::FrameRect(const TRect& r) {
    if (r.Width() <= 0 || r.Height() <= 0) return;
    Op op(target_, clip_, pen_, brush_, false, false, QRect(r.Left, r.Top, r.Width(), r.Height()));
    op->setCompositionMode(QPainter::CompositionMode_SourceOver);
    QColor c = ToQColor(brush_.Color());
    op->fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
    op->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
    op->fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
    op->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (x2 - x1 < 1 || y2 - y1 < 1) return;
    LogDraw(dkEllipse, {{x1, y1}, {x2, y2}});
    Op op(target_, clip_, pen_, brush_, true, true, Around(Spanning(x1, y1, x2, y2), pen_.Width()));
    op->drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

TColor TCanvas::Pixel(int x, int y) const {
    QImage* img = target_ ? target_->Image() : nullptr;
    if (!img || !img->valid(x, y)) return clNone;
    QRgb v = img->pixel(x, y);
    return RGB(qRed(v), qGreen(v), qBlue(v));
}

void TCanvas::SetClipRect(const TRect& r) { clip_ = r.IsEmpty() ? TRect{0, 0, 0, 0} : r; }

void TCanvas::SetPixel(int x, int y, TColor c) {
    if (!clip_.IsEmpty() && !clip_.Contains({x, y})) return;
    QImage* img = target_ ? target_->Image() : nullptr;
    if (img) {
        if (!img->valid(x, y)) return;
        TColor v = ColorToRGB(c);
        img->setPixel(x, y, qRgb(GetRValue(v), GetGValue(v), GetBValue(v)));
        target_->Touched(QRect(x, y, 1, 1));
        return;
    }
    Op op(target_, clip_, pen_, brush_, false, false, QRect(x, y, 1, 1));
    op->fillRect(QRect(x, y, 1, 1), ToQColor(c));
}

void TCanvas::LogDraw(TDrawKind kind, std::vector<TPoint> points) {
    if (!detail::CanvasLogEnabled()) return;
    TDrawLogEntry e;
    e.Kind = kind;
    e.Points = std::move(points);
    e.PenColor = pen_.Color();
    e.PenWidth = pen_.Width();
    e.PenStyle = pen_.Style();
    e.BrushColor = brush_.Color();
    e.BrushStyle = brush_.Style();
    drawLog_.push_back(std::move(e));
}

void TCanvas::Log(std::string_view text, int x, int y, const TRect* r, unsigned format) {
    if (!detail::CanvasLogEnabled()) return;
    TTextLogEntry e;
    e.Text = std::string(text);
    e.X = x;
    e.Y = y;
    if (r) {
        e.InRect = true;
        e.Rect = *r;
        e.Format = format;
    }
    e.FontName = font_.Name();
    e.FontHeight = font_.Height();
    e.FontStyle = font_.Style();
    e.Color = font_.Color();
    log_.push_back(std::move(e));
}

int TCanvas::SetBkMode(int mode) {
    int old = BkMode();
    bkOverride_ = mode;
    return old;
}

int TCanvas::BkMode() const {
    if (bkOverride_) return bkOverride_;
    return brush_.Style() == bsSolid ? OPAQUE : TRANSPARENT;
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
    Log(text, x, y, nullptr, 0);
    QFont f = detail::ToQFont(font_);
    QString s = detail::DisplayText(text, font_);
    QFontMetrics fm(f, target_ ? target_->Device() : nullptr);
    const int w = fm.horizontalAdvance(s);
    {
        // Italic and wide glyphs may overhang their advance by a part of the height.
        Op op(target_, clip_, pen_, brush_, false, false, Around(QRect(x, y, w, fm.height()), fm.height() / 2));
        op->setCompositionMode(QPainter::CompositionMode_SourceOver);
        op->setFont(f);
        if (BkMode() == OPAQUE) op->fillRect(QRect(x, y, w, fm.height()), ToQColor(brush_.Color()));
        op->setPen(ToQColor(font_.Color()));
        op->drawText(x, y + fm.ascent(), s);
    }
    penPos_ = {x + w, y};
}

int TCanvas::TextWidth(std::string_view text) const { return TextExtent(text).cx; }
int TCanvas::TextHeight(std::string_view text) const { return TextExtent(text).cy; }

TSize TCanvas::TextExtent(std::string_view text) const {
    QFont f = detail::ToQFont(font_);
    QFontMetrics fm(f, target_ ? target_->Device() : nullptr);
    return {fm.horizontalAdvance(detail::DisplayText(text, font_)), fm.height()};
}

int TCanvas::DrawText(std::string_view text, TRect& r, unsigned format) {
    QFont f = detail::ToQFont(font_);
    QString s = detail::DisplayText(text, font_);
    if (!(format & DT_NOPREFIX)) s = detail::WithoutAccel(s);
    if (format & DT_SINGLELINE) {
        s.replace("\r\n", " ");
        s.replace('\n', ' ');
        s.replace('\r', ' ');
    } else {
        s.replace("\r\n", "\n");
    }
    int flags = 0;
    flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
    }
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
    QFontMetrics fm(f, target_ ? target_->Device() : nullptr);
    QRect qr(r.Left, r.Top, r.Width(), r.Height());
    if (format & DT_CALCRECT) {
        int w = 0, h = 0;
        if (format & DT_WORDBREAK) {
            QRect b = fm.boundingRect(QRect(r.Left, r.Top, std::max(r.Width(), 1), 100000),
                                      Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, s);
            w = b.width();
            h = b.height();
        } else {
            // The advance widths of the lines, as the framework measures them.
            for (const QString& line : s.split('\n')) w = std::max(w, fm.horizontalAdvance(line));
            h = int(s.count('\n') + 1) * fm.height();
        }
        r.Right = r.Left + w;
        r.Bottom = r.Top + h;
        return h;
    }
    Log(text, r.Left, r.Top, &r, format);
    QRect bound = fm.boundingRect(qr, flags, s);
    const QRect area = format & DT_NOCLIP ? Around(bound | qr, fm.height() / 2) : qr;
    Op op(target_, clip_, pen_, brush_, false, false, area);
    op->setCompositionMode(QPainter::CompositionMode_SourceOver);
    op->setFont(f);
    if (!(format & DT_NOCLIP)) op->setClipRect(qr);
    if (BkMode() == OPAQUE) op->fillRect(bound, ToQColor(brush_.Color()));
    op->setPen(ToQColor(font_.Color()));
    op->drawText(qr, flags, s);
    return bound.height();
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect) {
    QImage* img = source.target_ ? source.target_->Image() : nullptr;
    if (!img) return;
    QImage part = img->copy(sourceRect.Left, sourceRect.Top, sourceRect.Width(), sourceRect.Height());
    Op op(target_, clip_, pen_, brush_, false, false, QRect(dest.Left, dest.Top, dest.Width(), dest.Height()));
    op->setCompositionMode(QPainter::CompositionMode_SourceOver);
    op->drawImage(QRect(dest.Left, dest.Top, dest.Width(), dest.Height()), part);
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
    QImage* img = bitmap.Target()->Image();
    Op op(target_, clip_, pen_, brush_, false, false, QRect(QPoint(x, y), img->size()));
    op->setCompositionMode(QPainter::CompositionMode_SourceOver);
    op->drawImage(x, y, *img);
}

void TCanvas::StretchDraw(const TRect& dest, const TBitmap& bitmap) {
    QImage* img = bitmap.Target()->Image();
    Op op(target_, clip_, pen_, brush_, false, false, QRect(dest.Left, dest.Top, dest.Width(), dest.Height()));
    op->setCompositionMode(QPainter::CompositionMode_SourceOver);
    op->drawImage(QRect(dest.Left, dest.Top, dest.Width(), dest.Height()), *img);
}

std::vector<std::string> TCanvas::Texts() const {
    std::vector<std::string> v;
    for (const auto& e : log_) v.push_back(e.Text);
    return v;
}

bool TCanvas::HasText(std::string_view text) const {
    for (const auto& e : log_)
        if (e.Text == text) return true;
    return false;
}

// ---- TBitmap -------------------------------------------------------------------------------------------------------

struct TBitmap::Impl {
    detail::ImageTarget target;
    TCanvas canvas;
    Impl(int w, int h) : target(w, h, clWhite), canvas(&target) {}
};

TBitmap::TBitmap() : TBitmap(1, 1) {}

TBitmap::TBitmap(int width, int height) {
    detail::EnsureApp();
    impl_ = std::make_unique<Impl>(width, height);
}

TBitmap::~TBitmap() = default;

int TBitmap::Width() const { return impl_->target.image.width(); }
int TBitmap::Height() const { return impl_->target.image.height(); }
void TBitmap::SetSize(int width, int height) { impl_->target.Resize(width, height, clWhite); }
TCanvas& TBitmap::Canvas() { return impl_->canvas; }
const TCanvas& TBitmap::Canvas() const { return impl_->canvas; }
detail::CanvasTarget* TBitmap::Target() const { return &impl_->target; }

void TBitmap::Assign(const TBitmap& other) {
    if (&other == this) return;
    impl_->target.image = other.impl_->target.image.copy();
}

void TBitmap::SaveToFile(const std::string& fileName) const {
    std::string lower;
    for (char c : fileName) lower += char(std::tolower(static_cast<unsigned char>(c)));
    const char* format = lower.size() > 4 && lower.substr(lower.size() - 4) == ".png" ? "PNG" : "BMP";
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!impl_->target.image.save(&buffer, format) ||
        SaveFileReplacing(fileName, std::string_view(bytes.constData(), std::size_t(bytes.size()))) != 0)
        throw std::runtime_error("Cannot write bitmap file \"" + fileName + "\".");
}

void TBitmap::LoadFromFile(const std::string& fileName) {
    QImage img;
    if (!img.load(QString::fromStdString(fileName)))
        throw std::runtime_error("Cannot read bitmap file \"" + fileName + "\".");
    impl_->target.image = img.convertToFormat(QImage::Format_RGB32);
}

}  // namespace latticor
