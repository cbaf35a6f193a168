// The splash form shown while the program starts: a borderless window in front of everything with the logo.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TSplash_Window : public TForm {
public:
    explicit TSplash_Window(TComponent* owner);
    TPaintBox* QRN_Logo;
    void FormActivate(TObject* Sender);
};

inline TSplash_Window* Splash_Window = nullptr;

}  // namespace latticor
