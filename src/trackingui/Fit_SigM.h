// The sigma matrix of a particle distribution: the 4x4 transverse second moments, the centroids and the total
// emittance of the live particles of the store, shown at the current element of the distribution or map window.
#pragma once

#include "analysis/DlgTrMat.h"

namespace latticor {

class TSigmaMatrixDlg : public TMatrixDisplay {
public:
    explicit TSigmaMatrixDlg(TComponent* owner);

    // The averages x [m], x' [rad], z [m], z' [rad] and the total emittance [(pi mm mrad)^2].
    TLabel *Label4, *Label5, *Label6, *Label7, *Label8, *LabelNote;
    TStaticText *StaticText4, *StaticText5, *StaticText6, *StaticText7, *StaticText8;
    int StoredCount = 0;

    void OnShow_SigM(TObject* sender);
    void DialogStrings() override;
};

// Shows the sigma matrix of the stored particles 1..stored (lost ones skipped) at position index.
void ExecSigmaMatrixDlg(TComponent* owner, int index, int stored);

}  // namespace latticor
