// The splash form.
#include "shell/SplashWd.h"

#include "shell/QrnLogo.h"

namespace latticor {

// Builds a fixed-size, borderless white form kept in front, whose paint box hands each repaint to
// PaintQrnLogo. Both handlers capture this, so they may run only while the form exists.
TSplash_Window::TSplash_Window(TComponent* owner) : TForm(owner) {
    SetName("Splash_Window");
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetColor(clWhite);
    SetBounds(-1, -3, 1016, 690);
    SetClientWidth(1016);
    SetClientHeight(690);
    QRN_Logo = new TPaintBox(this, this);
    QRN_Logo->SetName("QRN_Logo");
    QRN_Logo->SetBounds(375, 200, 276, 326);
    // Reads the rectangle at paint time, not here.
    QRN_Logo->OnPaint = [this](TObject*) { PaintQrnLogo(QRN_Logo->Canvas(), QRN_Logo->ClientRect()); };
    OnActivate = [this](TObject* s) { FormActivate(s); };
}

void TSplash_Window::FormActivate(TObject*) { Canvas().Brush().SetStyle(bsClear); }

}  // namespace latticor
