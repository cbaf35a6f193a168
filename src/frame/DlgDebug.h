// The debug-watch dialog: shows the development watch values.
#pragma once

#include <string>

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TDebugWatches : public TForm {
public:
    explicit TDebugWatches(TComponent* owner);
    TLabel* Heading;
    TStaticText* Values[8];
    TButton* OKButton;
    void OnCreate_Debug(TObject* Sender);
    void OnClickOK_Debug(TObject* Sender);
};

// The eight value texts in the order Float1, Float2, Integer1, Integer2, Flag1, Flag2, String1, String2.
void DebugWatchTexts(std::string (&texts)[8]);

}  // namespace latticor
