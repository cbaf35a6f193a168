// The sigma-matrix display: the 4x4 beam sigma matrix stored for one lattice position.
#pragma once

#include "analysis/DlgTrMat.h"

namespace latticor {

class TSigMat : public TMatrixDisplay {
public:
    explicit TSigMat(TComponent* owner);
};

void ExecSigMat(TComponent* owner, int index);

}  // namespace latticor
