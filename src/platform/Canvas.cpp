// Canvas drawing with QPainter on any paint device, with the framework's pixel geometry, and bitmaps.
#include "platform/Canvas.h"

#include <QBuffer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainterPath>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include "platform/FileAccess.h"
#include "platform/FileSave.h"
#include "platform/PixelBlocks.h"
#include "platform/QtBridge.h"

namespace latticor {

using detail::CanvasTarget;
using detail::ToQColor;

namespace {
// The pixels a shape drawn with a pen of width pen may touch around its outline r.
QRect Around(const QRect& r, int pen) {
    // Half the pen lies on each side of the outline, plus two pixels to spare: width 1 gives a
    // margin of 2, width 5 one of 4.
    const int m = std::max(pen, 1) / 2 + 2;
    return r.normalized().adjusted(-m, -m, m, m);
}
// Both corner points belong to the result, so (0, 0) to (9, 9) is 10 pixels wide and high.
QRect Spanning(int x1, int y1, int x2, int y2) { return QRect(QPoint(x1, y1), QPoint(x2, y2)).normalized(); }

QRgb ToRgb(TColor c) {
    const TColor v = ColorToRGB(c);
    // qRgb sets the alpha byte to 255, so the value can be stored as it is in a 32-bit image.
    return qRgb(GetRValue(v), GetGValue(v), GetBValue(v));
}

// The picture of a target that its canvas may write into directly (a 32-bit image), or null.
QImage* DirectImage(CanvasTarget* t) {
    QImage* img = t ? t->Image() : nullptr;
    return img && img->format() == QImage::Format_RGB32 ? img : nullptr;
}

// The part of r inside the image and the clip rectangle (an empty clip is none).
QRect Writable(const QImage& img, const TRect& clip, const TRect& r) {
    // Right and Bottom of a TRect lie just outside it. For a 100 by 50 image without a clip, r
    // from (-5, 10) to (20, 80) gives left 0, top 10, width 20 and height 40.
    int left = std::max(r.Left, 0), top = std::max(r.Top, 0);
    int right = std::min(r.Right, img.width()), bottom = std::min(r.Bottom, img.height());
    if (!clip.IsEmpty()) {
        left = std::max(left, clip.Left), top = std::max(top, clip.Top);
        right = std::min(right, clip.Right), bottom = std::min(bottom, clip.Bottom);
    }
    return right > left && bottom > top ? QRect(left, top, right - left, bottom - top) : QRect();
}

// The first pixel of row y of a 32-bit image whose bits are at bits, with bpl bytes a row.
QRgb* Row(uchar* bits, qsizetype bpl, int y) { return reinterpret_cast<QRgb*>(bits + y * bpl); }

// The pixels a line drawn with a wide pen covers, kept per shape (its extent and the pen width) as runs of pixels
// relative to its start. A wide pen is stroked as an outline with round caps, which costs far more than filling
// the runs; long runs draw the same shapes over and over (a progress trace, a chamber outline per element).
class WideLineStamps {
public:
    struct Run {
        int dy, x0, x1;  // row and columns [x0, x1) from the start point
    };
    // Returns the runs of a shape, stroking it at its first use. The reference points into the map
    // and holds only until a later call empties it, so use it at once and don't keep it.
    const std::vector<Run>& Of(int dx, int dy, int width) {
        const Key k{dx, dy, width};
        auto it = stamps_.find(k);
        if (it != stamps_.end()) return it->second;
        // Bounds the memory: a new shape arriving when 4096 are held drops them all, and those
        // still in use are stroked again when next asked for.
        if (stamps_.size() >= 4096) stamps_.clear();
        return stamps_.emplace(k, Stroke(dx, dy, width)).first->second;
    }

private:
    // Only the distance between the ends counts, not the place: lines from (10, 10) to (20, 15)
    // and from (50, 0) to (60, 5) share dx 10 and dy 5.
    struct Key {
        int dx, dy, width;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            // Computed in long long, since dx times 1000003 would overflow an int for larger
            // extents. Shapes with equal hashes are still told apart by operator==.
            return std::hash<long long>()((static_cast<long long>(k.dx) * 1000003 + k.dy) * 131 + k.width);
        }
    };
    // Strokes the line once, as the canvas's painter would, into a clear image and reads back what it covered.
    static std::vector<Run> Stroke(int dx, int dy, int width) {
        // The margin m holds the round caps, and the start moves right or down when the line runs
        // left or up. For dx -10, dy 3 and width 3, m is 7, the start is (17, 7), the end (7, 10)
        // and the image 24 by 17.
        const int m = width + 4, ox = m + std::max(0, -dx), oy = m + std::max(0, -dy);
        QImage img(std::abs(dx) + 2 * m, std::abs(dy) + 2 * m, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            // The painter has its own block so that it has finished with the image before the
            // pixels are read back.
            QPainter p(&img);
            // Without antialiasing a pixel is either covered or not, so testing its alpha for zero
            // is enough below.
            p.setRenderHint(QPainter::Antialiasing, false);
            QPen pen(Qt::black);
            pen.setWidth(width);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            p.setPen(pen);
            p.drawLine(ox, oy, ox + dx, oy + dy);
        }
        std::vector<Run> runs;
        for (int y = 0; y < img.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            // No step in the loop head: the body moves x past one clear pixel or past a whole run.
            // A row may give several runs, or none.
            for (int x = 0; x < img.width();) {
                if (!qAlpha(row[x])) {
                    ++x;
                    continue;
                }
                const int x0 = x;
                while (x < img.width() && qAlpha(row[x])) ++x;
                // Stored relative to the start point: with ox 17, covered columns 15 to 20 become
                // x0 -2 and x1 4.
                runs.push_back({y - oy, x0 - ox, x - ox});
            }
        }
        return runs;
    }
    std::unordered_map<Key, std::vector<Run>, KeyHash> stamps_;
};

// One cache serves all canvases, made at first use.
WideLineStamps& Stamps() {
    static WideLineStamps s;
    return s;
}

// Measures on image targets only: their resolution is the same for all.
QRect Measure(CanvasTarget* t, const TFont& font, const QFontMetrics& fm, const QString& text, int flags, QSize box) {
    static detail::TextMeasures measures;
    // Negative flags ask for the plain advance width and the line height, as TextOut and
    // TextExtent do; other values are Qt's layout flags, applied within box placed at the origin.
    if (!DirectImage(t)) return flags < 0 ? QRect(0, 0, fm.horizontalAdvance(text), fm.height())
                                          : fm.boundingRect(QRect(QPoint(0, 0), box), flags, text);
    return measures.Of(font, fm, text, flags, box);
}

// One drawing operation within area: a painter set up with the canvas's pen, brush and raster operation.
class Op {
public:
    // The painter is begun here and ended by the destructor, so the life of an Op is the drawing.
    // The caller must pass an area that covers all it may change, as that is what End is told.
    // usePen and useBrush switch off the tool a shape doesn't need.
    Op(CanvasTarget* t, const TRect& clip, const TPen& pen, const TBrush& brush, bool usePen, bool useBrush,
       const QRect& area)
        : t_(t), area_(area) {
        p_ = t_->Begin();
        p_->setRenderHint(QPainter::Antialiasing, false);
        // An empty clip means no clip, so it must not reach the painter, where it would hide
        // everything.
        if (!clip.IsEmpty()) p_->setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()));
        switch (pen.Mode()) {
            // The two xor modes undo themselves: drawing the same shape a second time brings back
            // what was there. pmNot inverts the destination whatever the pen colour. The other
            // modes draw normally.
            case pmXor: p_->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
            case pmNotXor: p_->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination); break;
            case pmNot: p_->setCompositionMode(QPainter::RasterOp_NotDestination); break;
            default: break;
        }
        // pmBlack and pmWhite are not raster operations here: they replace the colour, for the pen
        // at this point and for the brush further down.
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
                // Dash styles exist only for pens one pixel wide; a wider pen draws solid whatever
                // its style, which is also what lets LineTo use its stamps for every style but
                // psClear.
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
    // Ends the painting and reports the area to the target, also when the operation drew nothing.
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
    // Qt's font classes need the application object, so each function here that can be called
    // before a window exists makes sure of it first.
    detail::EnsureApp();
    return detail::DisplayText(text, font).toStdString();
}

std::string ResolvedFontFamily(const TFont& font) {
    detail::EnsureApp();
    // QFontInfo tells the family really used, which differs from the requested one when that is
    // not installed.
    return QFontInfo(detail::ToQFont(font)).family().toStdString();
}

int FontPixelSize(const TFont& font) {
    detail::EnsureApp();
    return detail::ToQFont(font).pixelSize();
}

// Shrinks the font a pixel at a time until all texts fit, measured as displayed and without
// accelerator marks. A 9 pixel font whose texts first fit at 7 gets heights -8 and -7, then the
// loop returns. At 6 it stops whether they fit or not. Without texts the font stays as it is.
void FitFontToWidth(TFont& font, const std::vector<std::string>& texts, int width) {
    detail::EnsureApp();
    for (int px = FontPixelSize(font); px > 6; --px) {
        const QFontMetrics fm(detail::ToQFont(font));
        if (std::all_of(texts.begin(), texts.end(), [&](const std::string& t) {
                return fm.horizontalAdvance(detail::WithoutAccel(detail::DisplayText(t, font))) <= width;
            }))
            return;
        // A negative height is the size of the characters themselves, without the internal
        // leading, and so matches the pixel size that px counts.
        font.SetHeight(-(px - 1));
    }
}

TCanvas::TCanvas(CanvasTarget* target) : target_(target) {
    // A change of the brush ends a mode set by SetBkMode; from then on the brush style decides
    // again.
    brush_.OnChange = [this] { bkOverride_ = 0; };
}

TCanvas::~TCanvas() = default;

int TCanvas::Width() const { return target_ ? target_->Width() : 0; }
int TCanvas::Height() const { return target_ ? target_->Height() : 0; }

void TCanvas::LineTo(int x, int y) {
    // Taken before the pen moves, as penPos_ is still the start of the line here.
    const QRect area = Around(Spanning(penPos_.X, penPos_.Y, x, y), pen_.Width());
    QImage* img = DirectImage(target_);
    const TPenMode mode = pen_.Mode();
    // A shape is stroked once into an image of its extent: a line longer than any picture (an orbit far off the
    // plot) is left to the painter, which clips it, rather than taking memory in proportion to its length.
    constexpr int MaxStampExtent = 1024;
    // Tested per axis, since the stamp image grows with both extents.
    const bool stamped = std::abs(x - penPos_.X) <= MaxStampExtent && std::abs(y - penPos_.Y) <= MaxStampExtent;
    // The stamp holds only which pixels are covered, so it serves modes that overwrite. Modes that
    // combine with the old pixels, thin pens and a clear pen go through the painter.
    if (img && stamped && pen_.Width() > 1 && pen_.Style() != psClear &&
        (mode == pmCopy || mode == pmBlack || mode == pmWhite)) {
        // An opaque wide line: its shape's pixels filled directly.
        if (penPos_.X != x || penPos_.Y != y) {
            const QRgb c = ToRgb(mode == pmBlack ? clBlack : mode == pmWhite ? clWhite : pen_.Color());
            // A QRect's right() and bottom() are its last pixels, while a TRect ends one beyond
            // them, hence the + 1.
            const QRect in = Writable(*img, clip_, {area.left(), area.top(), area.right() + 1, area.bottom() + 1});
            for (const WideLineStamps::Run& r : Stamps().Of(x - penPos_.X, y - penPos_.Y, pen_.Width())) {
                const int row = penPos_.Y + r.dy;
                // Moves the run to the line's start and cuts it to the writable part: from X 100,
                // a run of -2 to 4 fills columns 98 to 103. If nothing is writable, in has bottom
                // -1 and top 0, so the next line skips every row.
                const int x0 = std::max(penPos_.X + r.x0, in.left()), x1 = std::min(penPos_.X + r.x1, in.right() + 1);
                if (row < in.top() || row > in.bottom() || x0 >= x1) continue;
                std::fill_n(Row(img->bits(), img->bytesPerLine(), row) + x0, x1 - x0, c);
            }
            // These pixels were written past the painter, so no Op reports them and the target has
            // to be told here.
            target_->Touched(area);
        }
    } else {
        Op op(target_, clip_, pen_, brush_, true, false, area);
        if (penPos_.X != x || penPos_.Y != y) op->drawLine(penPos_.X, penPos_.Y, x, y);
    }
    // Must come before the pen position moves on, because the entry needs the start point.
    LogDraw(dkLine, {penPos_, {x, y}});
    penPos_ = {x, y};
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
    // A single point makes no line, so nothing is drawn or logged. Unlike LineTo, this leaves the
    // pen position alone.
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
    // The painter joins the last point to the first by itself. With the odd-even rule, parts that
    // the outline encloses twice stay unfilled.
    op->drawPolygon(poly, Qt::OddEvenFill);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    // x2 and y2 lie just outside the shape, so equal coordinates mean an empty one.
    if (x2 - x1 < 1 || y2 - y1 < 1) return;
    LogDraw(dkRectangle, {{x1, y1}, {x2, y2}});
    Op op(target_, clip_, pen_, brush_, true, true, Around(Spanning(x1, y1, x2, y2), pen_.Width()));
    // Op's pen is kept aside, because the filling is drawn first without an outline and the
    // outline then without a filling.
    QPen edge = op->pen();
    if (brush_.Style() != bsClear) {
        op->setPen(Qt::NoPen);
        op->drawRect(QRect(x1, y1, x2 - x1, y2 - y1));
    }
    if (pen_.Style() != psClear) {
        op->setPen(edge);
        op->setBrush(Qt::NoBrush);
        if (pen_.Width() <= 1) {
            // A one pixel outline adds a column and a row to the size given. From 0 to 10 the size
            // passed is 9, and the outline covers columns 0 to 9, just as the filling does.
            op->drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
        } else {
            // Op's round join would round off the corners.
            edge.setJoinStyle(Qt::MiterJoin);
            op->setPen(edge);
            // Half the pen width is taken off each side to keep the border within the shape
            // instead of astride its edge. With width 4 from 0 to 20, h is 2, the middle of the
            // stroke runs from 1.5 to 17.5, and the stroke reaches from -0.5 to 19.5.
            double h = pen_.Width() / 2.0;
            op->drawRect(QRectF(x1 + h - 0.5, y1 + h - 0.5, x2 - x1 - 2 * h, y2 - y1 - 2 * h));
        }
    }
}

void TCanvas::FillRect(const TRect& r) {
    if (r.Width() <= 0 || r.Height() <= 0) return;
    LogDraw(dkFillRect, {{r.Left, r.Top}, {r.Right, r.Bottom}});
    Op op(target_, clip_, pen_, brush_, false, true, QRect(r.Left, r.Top, r.Width(), r.Height()));
    // Undoes any raster operation that Op took from the pen's mode: a filled rectangle replaces
    // what is below it. The same line serves this purpose in the frame, text and image drawing
    // below.
    op->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (brush_.Style() != bsClear) op->drawRect(QRect(r.Left, r.Top, r.Width(), r.Height()));
}

void TCanvas::FrameRect(const TRect& r) {
    if (r.Width() <= 0 || r.Height() <= 0) return;
    Op op(target_, clip_, pen_, brush_, false, false, QRect(r.Left, r.Top, r.Width(), r.Height()));
    op->setCompositionMode(QPainter::CompositionMode_SourceOver);
    QColor c = ToQColor(brush_.Color());
    // The frame is one pixel wide, lies inside r and takes the brush's colour, not the pen's. The
    // brush style plays no part, so even a clear brush draws it.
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
    // One less than the size, as in Rectangle, since the outline adds a pixel on the right and at
    // the bottom.
    op->drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

TColor TCanvas::Pixel(int x, int y) const {
    QImage* img = target_ ? target_->Image() : nullptr;
    // clNone stands for "no such pixel": a target without an image, or a point outside it.
    if (!img || !img->valid(x, y)) return clNone;
    QRgb v = img->pixel(x, y);
    return RGB(qRed(v), qGreen(v), qBlue(v));
}

// Any empty rectangle is stored as zeros and takes the clip away, so it cannot be used to hide all
// drawing.
void TCanvas::SetClipRect(const TRect& r) { clip_ = r.IsEmpty() ? TRect{0, 0, 0, 0} : r; }

void TCanvas::SetPixel(int x, int y, TColor c) {
    if (!clip_.IsEmpty() && !clip_.Contains({x, y})) return;
    // Takes an image of any format, unlike DirectImage, because setPixel converts the value
    // itself. The pen's mode has no effect here.
    QImage* img = target_ ? target_->Image() : nullptr;
    if (img) {
        if (!img->valid(x, y)) return;
        img->setPixel(x, y, ToRgb(c));
        target_->Touched(QRect(x, y, 1, 1));
        return;
    }
    Op op(target_, clip_, pen_, brush_, false, false, QRect(x, y, 1, 1));
    op->fillRect(QRect(x, y, 1, 1), ToQColor(c));
}

void SetPixels(TCanvas& canvas, const TRect& r, TColor c) {
    if (r.IsEmpty()) return;
    CanvasTarget* target = canvas.Target();
    if (QImage* img = DirectImage(target)) {
        const QRect in = Writable(*img, canvas.ClipRect(), r);
        if (in.isEmpty()) return;
        const QRgb v = ToRgb(c);
        // Fetched once for all rows, as a non-const bits() call first checks whether the image
        // must be detached from shared data.
        uchar* bits = img->bits();
        for (int y = in.top(); y <= in.bottom(); ++y) std::fill_n(Row(bits, img->bytesPerLine(), y) + in.left(), in.width(), v);
        target->Touched(in);
        return;
    }
    // Printed pages and other pictures take the pixels one by one.
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) canvas.SetPixel(x, y, c);
}

void TCanvas::LogDraw(TDrawKind kind, std::vector<TPoint> points) {
    // With the log off, this costs little more than the call, and drawLog_ doesn't grow.
    if (!detail::CanvasLogEnabled()) return;
    TDrawLogEntry e;
    e.Kind = kind;
    e.Points = std::move(points);
    // The tools are copied as they are now, so later changes don't alter the entry. The colour is
    // the pen's own, even where pmBlack or pmWhite draws another.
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
    // Only DrawText passes a rectangle; for TextOut, r is null and the entry has just its
    // position.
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
    // Zero hands the choice back to the brush. The value returned is the mode that was in effect,
    // whether it was set or came from the brush.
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
    const int w = Measure(target_, font_, fm, s, -1, {}).width();
    {
        // Italic and wide glyphs may overhang their advance by a part of the height.
        Op op(target_, clip_, pen_, brush_, false, false, Around(QRect(x, y, w, fm.height()), fm.height() / 2));
        op->setCompositionMode(QPainter::CompositionMode_SourceOver);
        op->setFont(f);
        if (BkMode() == OPAQUE) op->fillRect(QRect(x, y, w, fm.height()), ToQColor(brush_.Color()));
        op->setPen(ToQColor(font_.Color()));
        // y is the top of the text, but the painter expects the baseline, which lies one ascent
        // lower.
        op->drawText(x, y + fm.ascent(), s);
    }
    // The pen moves to the end of the text at its top: a text 40 wide written at x 10 leaves it at
    // 50.
    penPos_ = {x + w, y};
}

int TCanvas::TextWidth(std::string_view text) const { return TextExtent(text).cx; }
int TCanvas::TextHeight(std::string_view text) const { return TextExtent(text).cy; }

TSize TCanvas::TextExtent(std::string_view text) const {
    QFont f = detail::ToQFont(font_);
    QFontMetrics fm(f, target_ ? target_->Device() : nullptr);
    // Tables measure the same numbers on every repaint: the widths on pictures are kept.
    return {target_ ? Measure(target_, font_, fm, detail::DisplayText(text, font_), -1, {}).width()
                    : fm.horizontalAdvance(detail::DisplayText(text, font_)),
            fm.height()};
}

int TCanvas::DrawText(std::string_view text, TRect& r, unsigned format) {
    QFont f = detail::ToQFont(font_);
    QString s = detail::DisplayText(text, font_);
    // Without DT_NOPREFIX, the marks of accelerator keys are taken out rather than shown.
    if (!(format & DT_NOPREFIX)) s = detail::WithoutAccel(s);
    if (format & DT_SINGLELINE) {
        // The pair goes first; otherwise one line end would become two spaces.
        s.replace("\r\n", " ");
        s.replace('\n', ' ');
        s.replace('\r', ' ');
    } else {
        // Leaves a single character per line end, which the splitting and counting of lines below
        // rely on.
        s.replace("\r\n", "\n");
    }
    int flags = 0;
    flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    // Vertical placement applies to single lines only; text of several lines starts at the top.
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
    // Only measures: r keeps its left and top and gets a new right and bottom, while nothing is
    // drawn or logged.
    if (format & DT_CALCRECT) {
        int w = 0, h = 0;
        if (format & DT_WORDBREAK) {
            // Wraps at the width of r, at least one pixel; the large height keeps the layout from
            // being limited downwards.
            QRect b = fm.boundingRect(QRect(r.Left, r.Top, std::max(r.Width(), 1), 100000),
                                      Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, s);
            w = b.width();
            h = b.height();
        } else {
            // The advance widths of the lines, as the framework measures them.
            for (const QString& line : s.split('\n')) w = std::max(w, fm.horizontalAdvance(line));
            // One line more than there are breaks: "a\nb\nc" in a font 16 high gives 48.
            h = int(s.count('\n') + 1) * fm.height();
        }
        r.Right = r.Left + w;
        r.Bottom = r.Top + h;
        return h;
    }
    Log(text, r.Left, r.Top, &r, format);
    // A clipped text on a transparent background is laid out once: the drawing gives its bounds. Otherwise the
    // bounds are needed before it (the background under the text, the area a text beyond its rectangle changes).
    const bool boundFirst = BkMode() == OPAQUE || (format & DT_NOCLIP);
    QRect bound = boundFirst ? Measure(target_, font_, fm, s, flags, qr.size()).translated(qr.topLeft()) : QRect();
    // With DT_NOCLIP the text may pass its rectangle, so the area joins both and adds half a line
    // for overhanging glyphs. Otherwise the clip keeps all changes within qr.
    const QRect area = format & DT_NOCLIP ? Around(bound | qr, fm.height() / 2) : qr;
    Op op(target_, clip_, pen_, brush_, false, false, area);
    op->setCompositionMode(QPainter::CompositionMode_SourceOver);
    op->setFont(f);
    if (!(format & DT_NOCLIP)) op->setClipRect(qr);
    if (BkMode() == OPAQUE) op->fillRect(bound, ToQColor(brush_.Color()));
    op->setPen(ToQColor(font_.Color()));
    if (boundFirst) op->drawText(qr, flags, s);
    else op->drawText(qr, flags, s, &bound);
    return bound.height();
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect) {
    QImage* img = source.target_ ? source.target_->Image() : nullptr;
    // A source without an image has no pixels to read, so nothing is copied.
    if (!img) return;
    QImage* to = DirectImage(target_);
    if (to && img->format() == QImage::Format_RGB32 && dest.Width() == sourceRect.Width() &&
        dest.Height() == sourceRect.Height() && !sourceRect.IsEmpty() && sourceRect.Left >= 0 && sourceRect.Top >= 0 &&
        sourceRect.Right <= img->width() && sourceRect.Bottom <= img->height()) {
        // Unscaled between two opaque pictures: the rows are copied as they are.
        const QRect in = Writable(*to, clip_, dest);
        if (in.isEmpty()) return;
        // sx is the source column for the first one written, sy the distance from a written row to
        // the row it is read from. With dest.Left -5 and sourceRect.Left 10, writing starts at
        // column 0 and reading at 15; a source top of 20 and a destination top of 50 give sy -30.
        const int sx = sourceRect.Left + in.left() - dest.Left, sy = sourceRect.Top - dest.Top;
        // Within one picture, a copy downwards goes from the bottom row up so that no row is read after it is written.
        const bool upwards = img == to && sy < 0;
        // Must come before constBits(): bits() may detach the image and move its pixels, which
        // would leave an earlier pointer stale when both pictures are one.
        uchar* bits = to->bits();
        const uchar* from = img->constBits();
        for (int k = 0; k < in.height(); ++k) {
            const int y = upwards ? in.bottom() - k : in.top() + k;
            // memmove, because within one picture and one row the two stretches may overlap
            // sideways.
            std::memmove(Row(bits, to->bytesPerLine(), y) + in.left(),
                         reinterpret_cast<const QRgb*>(from + (y + sy) * img->bytesPerLine()) + sx,
                         std::size_t(in.width()) * 4);
        }
        target_->Touched(in);
        return;
    }
    // Taken as a separate image first, so that a picture can be drawn onto itself; drawImage then
    // scales it to dest.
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
    // Scales the whole bitmap to dest without keeping its proportions.
    op->drawImage(QRect(dest.Left, dest.Top, dest.Width(), dest.Height()), *img);
}

std::vector<std::string> TCanvas::Texts() const {
    std::vector<std::string> v;
    // Reads the text log, so the result is empty unless logging was on while the texts were drawn.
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
    // Must stay declared before canvas, which keeps a pointer to it: members are built in this
    // order and destroyed in reverse, so the target outlives its canvas.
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
    // Takes over size and pixels only; this bitmap's canvas keeps its own pen, brush, font and
    // logs. copy() gives it pixels of its own, so drawing on one does not show in the other.
    impl_->target.image = other.impl_->target.image.copy();
}

namespace {
// The message of a bitmap file that cannot be read or written: the file and, where there is one, the reason.
std::runtime_error BitmapFileError(const char* what, const std::string& fileName, int status) {
    // Status 0 means that there is no system reason to give, as when encoding or decoding fails.
    // The size limit is passed on only for a file that is too large.
    return std::runtime_error(FileFailureText(std::string(what) + " bitmap file", fileName, status,
                                              status == StatusFileTooLarge ? TBitmap::MaxBitmapFileBytes : 0));
}
}  // namespace

void TBitmap::SaveToFile(const std::string& fileName) const {
    std::string lower;
    // The cast matters for names with bytes above 127: tolower is undefined for negative values.
    for (char c : fileName) lower += char(std::tolower(static_cast<unsigned char>(c)));
    // Only a name ending in .png in either case, with something before it, gives PNG; every other
    // name gives BMP.
    const char* format = lower.size() > 4 && lower.substr(lower.size() - 4) == ".png" ? "PNG" : "BMP";
    // Encoded in memory first, so a failure at this stage throws before the file on disk is
    // touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!impl_->target.image.save(&buffer, format)) throw BitmapFileError("Cannot write", fileName, 0);
    if (const int e = SaveFileReplacing(fileName, std::string_view(bytes.constData(), std::size_t(bytes.size())));
        e != 0)
        throw BitmapFileError("Cannot write", fileName, e);
}

void TBitmap::LoadFromFile(const std::string& fileName) {
    std::string bytes;
    if (const int e = ReadRegularFile(fileName, bytes, MaxBitmapFileBytes); e != 0)
        throw BitmapFileError("Cannot read", fileName, e);
    QImage img;
    // No format is named, so Qt finds it from the content and not from the file's extension.
    // Decoding into a local image leaves the bitmap as it was when this throws.
    if (!img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<qsizetype>(bytes.size())))
        throw BitmapFileError("Cannot read", fileName, 0);
    // Converted to the one format that DirectImage accepts, so that the direct pixel paths also
    // work on loaded pictures. Transparency in the file is lost.
    impl_->target.image = img.convertToFormat(QImage::Format_RGB32);
}

}  // namespace latticor
