// Paint boxes over their persistent pictures, and images showing a bitmap.
#include "platform/Controls.h"



#include <algorithm>

#include "platform/ControlKit.h"

namespace latticor {

using namespace detail::kit;

// ---- TPaintBox -----------------------------------------------------------------------------------------------------

TPaintBox::TPaintBox(TComponent* owner, TWinControl* parent) : TControl(owner, detail::DefaultParent(owner, parent)) {
    Impl().parentColor = true;
    Impl().surface = std::make_unique<detail::Surface>();
    // The lambdas below keep this plain pointer, so the surface must stay in Impl for as long as
    // the widget can call them.
    detail::Surface* s = Impl().surface.get();
    auto* w = new CustomWidget;
    w->setFocusPolicy(Qt::NoFocus);
    // Drawing on the canvas outside Paint also reaches the screen, as each change reports its
    // rectangle to the widget.
    s->target.changed = [w](const QRect& r) { w->PictureChanged(r); };
    w->setAttribute(Qt::WA_OpaquePaintEvent);
    w->paint = [this, s, w](QPainter& p) {
        if (s->needPaint) {
            // Cleared before Paint, so a request for repainting raised by the handler is kept for
            // the next paint event.
            s->needPaint = false;
            Paint();
        }
        const QRect r = w->PaintRect();
        // Source and target are the same rectangle: the picture is copied one to one, and an
        // exposed part is restored without running OnPaint again.
        p.drawImage(r, s->target.image, r);
    };
    w->resized = [this, s, w] {
        s->target.Resize(w->width(), w->height(), EffectiveColor(*this));
        s->needPaint = true;
    };
    w->shown = [s] { s->needPaint = true; };
    Impl().onInvalidate = [s] { s->needPaint = true; };
    canvas_ = std::make_unique<TCanvas>(&s->target);
    Access::Attach(*this, w, false);
    s->target.image.fill(ToQColor(EffectiveColor(*this)));
    canvas_->Font().Assign(Font());
}

TPaintBox::~TPaintBox() = default;

TCanvas& TPaintBox::Canvas() { return *canvas_; }

void TPaintBox::Paint() {
    // Font and brush colour are set anew each time, so what the last OnPaint left in them does not
    // carry over.
    canvas_->Font().Assign(Font());
    canvas_->Brush().SetColor(Color());
    if (OnPaint) SafeCall([this] { OnPaint(this); });
}

void TPaintBox::FontChanged() {
    // canvas_ is empty until the constructor has created it.
    if (canvas_) canvas_->Font().Assign(Font());
}

// Nothing to pass on: Paint and the resize handler read the colour when they need it.
void TPaintBox::ColorChanged() {}

// ---- TImage --------------------------------------------------------------------------------------------------------

TImage::TImage(TComponent* owner, TWinControl* parent)
    : TControl(owner, detail::DefaultParent(owner, parent)), picture_(std::make_unique<TBitmap>()) {
    auto* w = new CustomWidget;
    w->paint = [this, w](QPainter& p) {
        const QImage& img = *picture_->Target()->Image();
        // Stretching wins over centring. A centred image 140 wide in a widget 100 wide starts at
        // -20 and loses 20 pixels on either side.
        if (stretch_) p.drawImage(w->rect(), img);
        else if (center_) p.drawImage((w->width() - img.width()) / 2, (w->height() - img.height()) / 2, img);
        else p.drawImage(0, 0, img);
    };
    if (auto* t = dynamic_cast<detail::ImageTarget*>(picture_->Target()))
        t->changed = [w](const QRect&) { w->PictureChanged(w->rect()); };
    Access::Attach(*this, w, false);
}

TImage::~TImage() = default;
TBitmap& TImage::Picture() { return *picture_; }
void TImage::SetCenter(bool v) { center_ = v; Invalidate(); }
void TImage::SetStretch(bool v) { stretch_ = v; Invalidate(); }
void TImage::LoadFromFile(const std::string& fileName) {
    picture_->LoadFromFile(fileName);
    Invalidate();
}

}  // namespace latticor
