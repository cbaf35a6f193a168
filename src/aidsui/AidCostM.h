// The magnet cost aid: the fixed chart of the price of conventional magnets against the weight of the order.
#pragma once

#include "aids/MagnetCostChart.h"
#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TMgntCostWnd : public TForm {
public:
    explicit TMgntCostWnd(TComponent* owner);

    TPaintBox* PaintBox1;
    TButton* CancelBtn;

    void OnCreate_MgntCost(TObject* Sender);
    void OnPaint(TObject* Sender);
};

// Draws the chart on canvas: the band, the grid and axes, the axis texts, the legend with its pointers, the
// separating line and the alternative estimate. The shared pens it changes for the drawing are put back.
void PaintMagnetCostChart(TCanvas& canvas, const TMagnetCostChart& chart, const TCostLayoutUnits& u);

// Shows the chart owned by owner; returns 2 after "Finished" or the close box.
int ExecMgntCostWnd(TComponent* owner);

}  // namespace latticor
